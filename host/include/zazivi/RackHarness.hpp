#pragma once
// Modules side by side on an engine of their own, run on the engine's own path: every sample is an
// engine step, every connection and disconnection reaches the module as a port event, a new rate
// reaches the engine and through it every module. The module fixtures, the module checks, the
// benchmark and the patch runner all run modules through it.
//
// While a harness lives its context is the host's (APP->engine is its engine); every call that
// reaches into a module also puts it in force, so two harnesses alive at once each see their own.
#include <DevaZazivi/create_vcv_module.hpp>
#include <rack/context.hpp>
#include <rack/engine/Cable.hpp>
#include <rack/engine/Engine.hpp>
#include <rack/history.hpp>
#include <rack/plugin/Model.hpp>

#include <zazivi/ContextScope.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zazivi {

class RackHarness {
  public:
    /** A module not in the row: its neighbours are whatever its expander ids name (a patch). */
    static constexpr int kUnplaced = std::numeric_limits<int>::min();

    /** `interfaceSide` lends the window, event state and scene of a panel session; without it the
     * current context's are kept. */
    explicit RackHarness(float sampleRate = 48000.f, const rack::Context* interfaceSide = nullptr);
    ~RackHarness();
    RackHarness(const RackHarness&) = delete;
    RackHarness& operator=(const RackHarness&) = delete;

    rack::engine::Engine& engine() { return engine_; }
    rack::history::State& history() { return history_; }
    rack::Context& context() { return context_; }

    // Modules

    /** Makes a module of the model (and its panel when asked) with this harness's context in force.
     * The constructor's exceptions reach the caller with nothing left behind. */
    std::unique_ptr<DevaZazivi::VCVModuleRecord> create(rack::plugin::Model& model, bool withPanel = false);
    /** Adds the module to the engine (it hears of the rate) and keeps it. `slot` places it in the
     * row; kUnplaced leaves its neighbours to its expander ids. Throws std::invalid_argument, adding
     * nothing, for a taken slot. */
    rack::engine::Module& add(std::unique_ptr<DevaZazivi::VCVModuleRecord> record, int slot = kUnplaced);
    /** The same for a module made by hand (a test's own Module subclass). */
    rack::engine::Module& add(std::unique_ptr<rack::engine::Module> module, int slot = kUnplaced);
    /** Adds many unplaced modules at once, in order (a patch): the engine finds their neighbours
     * once for the batch, so loading stays linear in the module count. */
    std::vector<rack::engine::Module*> addAll(
        std::vector<std::unique_ptr<DevaZazivi::VCVModuleRecord>> records);
    /** Takes the module and its cables out of the engine and frees them. */
    void remove(rack::engine::Module& module);
    /** Removes and frees everything. */
    void clear();
    /** Restores a module's state through the engine, as a patch or preset load does. A module in
     * the row keeps the neighbours its slot gives, whatever expander ids the state names. */
    void loadState(rack::engine::Module& module, json_t* state);
    /** Every module, in the order they were added (the engine's processing order). */
    std::vector<rack::engine::Module*> modules() const;
    DevaZazivi::VCVModuleRecord* recordOf(const rack::engine::Module& module) const;

    // The row: modules in neighbouring slots touch, the lower slot on the left; slots may be
    // negative. The engine hears of every change of neighbours and tells the modules concerned
    // (their onExpanderChange).

    /** The first slot right of every placed module (0 in an empty row). */
    int nextFreeSlot() const;
    /** Moves a module to a free slot (kUnplaced takes it out of the row). False when taken. */
    bool place(rack::engine::Module& module, int slot);
    int slotOf(const rack::engine::Module& module) const;

    // Ports

    /** A cable between two modules of this harness; null when the engine refuses it (the input
     * already takes a cable or is fed by hand, or there is no such port). The cable carries the
     * output's voltages and channel count to the input one step later. `cableId` keeps a patch's own
     * id when the engine has it free; otherwise the engine gives one. */
    rack::engine::Cable* connect(rack::engine::Module& from, int outputId, rack::engine::Module& to,
                                 int inputId, int64_t cableId = -1);
    void disconnect(rack::engine::Cable* cable);
    std::vector<rack::engine::Cable*> cables() const;

    /** Patches an input from outside the rack with `channels` channels (1 to 4), as a cable from a
     * source whose voltages the caller writes; voltages above the count are zeroed. The module hears
     * of the connection when the input was unpatched. False for a cabled input or no such input;
     * values written to a fed input reach the next step without a cable's delay. */
    bool feedInput(rack::engine::Module& module, int inputId, int channels = 1);
    /** Unpatches an input fed by feedInput; the module hears of it. */
    bool unfeedInput(rack::engine::Module& module, int inputId);
    /** Patches an output as a cable to outside the rack would (one channel until the module sets
     * more); stays patched when cables come and go. */
    bool holdOutput(rack::engine::Module& module, int outputId);
    /** Lets go of a held output; it is unpatched unless a cable leaves it. */
    bool releaseOutput(rack::engine::Module& module, int outputId);

    // Time

    /** Through the engine: APP->engine->getSampleRate() and every module agree. */
    void setSampleRate(float sampleRate);
    float sampleRate() const { return engine_.getSampleRate(); }
    /** Runs `frames` engine steps, in the audio thread's floating-point mode (FlushDenormals.hpp);
     * the calling thread's own mode comes back after. */
    void step(int64_t frames = 1);
    int64_t frame() const { return engine_.getFrame(); }

    /** Calls into the modules with this harness's context in force (events, state, menus). */
    template <class F>
    decltype(auto) inContext(F&& f) {
        ContextScope scope(&context_);
        return std::forward<F>(f)();
    }

  private:
    using PortKey = std::pair<const rack::engine::Module*, int>;
    struct Kept {
        std::unique_ptr<DevaZazivi::VCVModuleRecord> record;
        int slot = kUnplaced;
    };

    Kept* find(const rack::engine::Module& module);
    const Kept* find(const rack::engine::Module& module) const;
    void setChannels(rack::engine::Port& port, int channels);
    void portChanged(rack::engine::Module& module, bool connecting, rack::engine::Port::Type type, int id);
    bool cabledInput(const rack::engine::Module& module, int inputId) const;
    bool cabledOutput(const rack::engine::Module& module, int outputId) const;
    /** Sets the expander ids of the module in `slot` and of its two neighbours from the row. */
    void linkSlot(int slot);
    void unlink(rack::engine::Module& module);

    rack::engine::Engine engine_;
    rack::history::State history_;
    rack::Context context_;
    std::unique_ptr<ContextScope> lifetimeScope_;
    std::vector<Kept> kept_;  // in the order added
    std::unordered_map<const rack::engine::Module*, size_t> index_;
    std::map<int, rack::engine::Module*> row_;
    std::vector<std::unique_ptr<rack::engine::Cable>> cables_;
    std::set<PortKey> fedInputs_;
    std::set<PortKey> heldOutputs_;
};

}  // namespace zazivi
