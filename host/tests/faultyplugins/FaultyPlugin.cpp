// Plug-ins that go wrong in the ways the host must survive: an init that throws, a library without
// init, one built for another SDK, and one whose model cannot be constructed. FAULT picks which.
#include <rack.hpp>

#include <DevaZazivi/sdk.hpp>

#include <stdexcept>

#define FAULT_INIT_THROWS 1
#define FAULT_NO_INIT 2
#define FAULT_WRONG_SDK 3
#define FAULT_MODEL_THROWS 4

#if FAULT == FAULT_WRONG_SDK
DEVAZAZIVI_SDK_VERSION_EXPORT(0x02000000)
#else
DEVAZAZIVI_SDK_VERSION_EXPORT(0x01000402)
#endif

namespace {

struct Fine : rack::engine::Module {
    Fine() {
        config(0, 1, 1);
        configInput(0, "In");
        configOutput(0, "Out");
    }
    void process(const ProcessArgs&) override {
        outputs[0].setChannels(inputs[0].getChannels());
        for (int c = 0; c < 4; c++) outputs[0].setVoltage(inputs[0].getPolyVoltage(c) * 0.5f, c);
    }
};

struct Throws : Fine {
    Throws() { throw std::runtime_error("the wavetable is missing"); }
};

template <class M>
struct Panel : rack::app::ModuleWidget {
    explicit Panel(M* m) { setModule(m); }
};

}  // namespace

#if FAULT != FAULT_NO_INIT
extern "C" void init(rack::plugin::Plugin* p) {
    p->addModel(rack::createModel<Fine, Panel<Fine>>("Fine"));
#if FAULT == FAULT_INIT_THROWS
    throw std::runtime_error("resources missing");
#elif FAULT == FAULT_MODEL_THROWS
    p->addModel(rack::createModel<Throws, Panel<Throws>>("Throws"));
#endif
}
#endif
