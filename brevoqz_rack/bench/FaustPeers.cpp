// The generated peer classes derive from Faust's own dsp interface; its headers come with faust.
#include "FaustPeers.h"

#include <faust/dsp/dsp.h>
#include <faust/gui/UI.h>
#include <faust/gui/meta.h>

#include <functional>
#include <map>

#include "CombPeer.h"
#undef FAUSTCLASS
#include "CubicNonlinearityPeer.h"
#undef FAUSTCLASS
#include "DiodeLadderPeer.h"
#undef FAUSTCLASS
#include "HardClipPeer.h"
#undef FAUSTCLASS
#include "Korg35HighPeer.h"
#undef FAUSTCLASS
#include "Korg35LowPeer.h"
#undef FAUSTCLASS
#include "MoogLadderPeer.h"
#undef FAUSTCLASS
#include "OberheimPeer.h"
#undef FAUSTCLASS
#include "SampleAndHoldPeer.h"
#undef FAUSTCLASS
#include "StateVariablePeer.h"
#undef FAUSTCLASS
#include "Tanh1Peer.h"
#undef FAUSTCLASS
#include "Tf2x1Peer.h"
#undef FAUSTCLASS
#include "Tf2x2Peer.h"
#undef FAUSTCLASS
#include "Tf2x3Peer.h"
#undef FAUSTCLASS
#include "Tf2x4Peer.h"
#undef FAUSTCLASS
// The VCF's and the Waveshaper's own peers.
#include "AllpassPeer.h"
#undef FAUSTCLASS
#include "AntialiasedSinePeer.h"
#undef FAUSTCLASS
#include "Highpass2Peer.h"
#undef FAUSTCLASS
#include "Highpass4Peer.h"
#undef FAUSTCLASS
#include "Lowpass2Peer.h"
#undef FAUSTCLASS
#include "Lowpass4Peer.h"
#undef FAUSTCLASS

namespace brevobench {

namespace {

template <typename D>
class FaustPeer : public Peer {
  public:
    FaustPeer() { d.init(48000); }
    void compute(int n, float** in, float** out) override { d.compute(n, in, out); }

  private:
    D d;
};

template <typename D>
std::unique_ptr<Peer> make() {
    return std::make_unique<FaustPeer<D>>();
}

const std::map<std::string, std::function<std::unique_ptr<Peer>()>>& factories() {
    static const std::map<std::string, std::function<std::unique_ptr<Peer>()>> f = {
        {"CombPeer", make<CombPeer>},
        {"CubicNonlinearityPeer", make<CubicNonlinearityPeer>},
        {"DiodeLadderPeer", make<DiodeLadderPeer>},
        {"HardClipPeer", make<HardClipPeer>},
        {"Korg35HighPeer", make<Korg35HighPeer>},
        {"Korg35LowPeer", make<Korg35LowPeer>},
        {"MoogLadderPeer", make<MoogLadderPeer>},
        {"OberheimPeer", make<OberheimPeer>},
        {"SampleAndHoldPeer", make<SampleAndHoldPeer>},
        {"StateVariablePeer", make<StateVariablePeer>},
        {"Tanh1Peer", make<Tanh1Peer>},
        {"Tf2x1Peer", make<Tf2x1Peer>},
        {"Tf2x2Peer", make<Tf2x2Peer>},
        {"Tf2x3Peer", make<Tf2x3Peer>},
        {"Tf2x4Peer", make<Tf2x4Peer>},
        {"AllpassPeer", make<AllpassPeer>},
        {"AntialiasedSinePeer", make<AntialiasedSinePeer>},
        {"Highpass2Peer", make<Highpass2Peer>},
        {"Highpass4Peer", make<Highpass4Peer>},
        {"Lowpass2Peer", make<Lowpass2Peer>},
        {"Lowpass4Peer", make<Lowpass4Peer>},
    };
    return f;
}

}  // namespace

std::unique_ptr<Peer> makePeer(const std::string& name) {
    return factories().at(name)();
}

std::vector<std::string> peerNames() {
    std::vector<std::string> names;
    for (const auto& [name, make] : factories()) names.push_back(name);
    return names;
}

}  // namespace brevobench
