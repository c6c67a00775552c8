#pragma once
// The Faust standard-library peers, each four channels, behind one small interface.
#include <memory>
#include <string>
#include <vector>

namespace brevobench {

class Peer {
  public:
    virtual ~Peer() = default;
    /** Runs n samples of the four channels. */
    virtual void compute(int n, float** in, float** out) = 0;
};

/** A peer by name ("MoogLadderPeer", "Tf2x2Peer", ...), initialised at 48 kHz. */
std::unique_ptr<Peer> makePeer(const std::string& name);

std::vector<std::string> peerNames();

}  // namespace brevobench
