#include "zazivi/RackHarness.hpp"

#include "zazivi/FlushDenormals.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zazivi {

using rack::engine::Cable;
using rack::engine::Module;
using rack::engine::Port;

RackHarness::RackHarness(float sampleRate, const rack::Context* interfaceSide) {
    // The interface side (window, events, scene) is lent; engine and history are the harness's.
    context_ = interfaceSide ? *interfaceSide : *rack::contextGet();
    context_.engine = &engine_;
    context_.history = &history_;
    lifetimeScope_ = std::make_unique<ContextScope>(&context_);
    engine_.setSampleRate(sampleRate);
}

RackHarness::~RackHarness() {
    clear();
    lifetimeScope_.reset();
}

std::unique_ptr<DevaZazivi::VCVModuleRecord> RackHarness::create(rack::plugin::Model& model, bool withPanel) {
    ContextScope scope(&context_);
    return DevaZazivi::create_vcv_module(&model, withPanel);
}

Module& RackHarness::add(std::unique_ptr<DevaZazivi::VCVModuleRecord> record, int slot) {
    if (!record || !record->module) throw std::invalid_argument("no module to add");
    if (slot != kUnplaced && row_.count(slot))
        throw std::invalid_argument("slot " + std::to_string(slot) + " is taken");
    ContextScope scope(&context_);
    Module& module = *record->module;
    index_[&module] = kept_.size();
    kept_.push_back({std::move(record), kUnplaced});
    engine_.addModule(&module);
    if (slot != kUnplaced) place(module, slot);
    return module;
}

Module& RackHarness::add(std::unique_ptr<Module> module, int slot) {
    auto record = std::make_unique<DevaZazivi::VCVModuleRecord>();
    record->model = module->model;
    record->module = std::move(module);
    return add(std::move(record), slot);
}

std::vector<Module*> RackHarness::addAll(std::vector<std::unique_ptr<DevaZazivi::VCVModuleRecord>> records) {
    std::vector<Module*> added;
    added.reserve(records.size());
    for (const auto& record : records)
        if (!record || !record->module) throw std::invalid_argument("no module to add");
    ContextScope scope(&context_);
    for (auto& record : records) {
        Module* module = record->module.get();
        index_[module] = kept_.size();
        kept_.push_back({std::move(record), kUnplaced});
        added.push_back(module);
    }
    engine_.addModules(added);
    return added;
}

RackHarness::Kept* RackHarness::find(const Module& module) {
    auto it = index_.find(&module);
    return it == index_.end() ? nullptr : &kept_[it->second];
}

const RackHarness::Kept* RackHarness::find(const Module& module) const {
    auto it = index_.find(&module);
    return it == index_.end() ? nullptr : &kept_[it->second];
}

void RackHarness::remove(Module& module) {
    Kept* kept = find(module);
    if (!kept) return;
    ContextScope scope(&context_);
    std::vector<Cable*> attached;
    for (const auto& c : cables_) {
        if (c->inputModule == &module || c->outputModule == &module) attached.push_back(c.get());
    }
    for (Cable* c : attached) disconnect(c);
    place(module, kUnplaced);
    engine_.removeModule(&module);
    std::erase_if(fedInputs_, [&](const PortKey& k) { return k.first == &module; });
    std::erase_if(heldOutputs_, [&](const PortKey& k) { return k.first == &module; });
    const size_t at = size_t(kept - kept_.data());
    // The panel goes first, then the module (the record's order).
    auto record = std::move(kept_[at].record);
    kept_.erase(kept_.begin() + std::ptrdiff_t(at));
    index_.erase(&module);
    for (size_t i = at; i < kept_.size(); ++i) index_[kept_[i].record->module.get()] = i;
    record.reset();
}

void RackHarness::clear() {
    ContextScope scope(&context_);
    engine_.clear();
    cables_.clear();
    fedInputs_.clear();
    heldOutputs_.clear();
    row_.clear();
    index_.clear();
    // Modules go in the reverse of the order they came.
    while (!kept_.empty()) kept_.pop_back();
}

void RackHarness::loadState(Module& module, json_t* state) {
    ContextScope scope(&context_);
    engine_.moduleFromJson(&module, state);
    if (const Kept* kept = find(module); kept && kept->slot != kUnplaced) {
        linkSlot(kept->slot);
        engine_.updateExpanders();
    }
}

std::vector<Module*> RackHarness::modules() const {
    std::vector<Module*> all;
    all.reserve(kept_.size());
    for (const Kept& k : kept_) all.push_back(k.record->module.get());
    return all;
}

DevaZazivi::VCVModuleRecord* RackHarness::recordOf(const Module& module) const {
    const Kept* kept = find(module);
    return kept ? kept->record.get() : nullptr;
}

int RackHarness::nextFreeSlot() const {
    return row_.empty() ? 0 : row_.rbegin()->first + 1;
}

int RackHarness::slotOf(const Module& module) const {
    const Kept* kept = find(module);
    return kept ? kept->slot : kUnplaced;
}

bool RackHarness::place(Module& module, int slot) {
    Kept* kept = find(module);
    if (!kept) return false;
    if (slot == kept->slot) return true;
    if (slot != kUnplaced && row_.count(slot)) return false;
    ContextScope scope(&context_);
    const int old = kept->slot;
    if (old != kUnplaced) {
        row_.erase(old);
        module.leftExpander.moduleId = -1;
        module.rightExpander.moduleId = -1;
        linkSlot(old - 1);
        linkSlot(old + 1);
    }
    kept->slot = slot;
    if (slot != kUnplaced) {
        row_[slot] = &module;
        linkSlot(slot);
    }
    engine_.updateExpanders();
    return true;
}

void RackHarness::linkSlot(int slot) {
    auto at = row_.find(slot);
    if (at == row_.end()) return;
    auto idAt = [&](int s) -> int64_t {
        auto it = row_.find(s);
        return it == row_.end() ? -1 : it->second->id;
    };
    Module* m = at->second;
    m->leftExpander.moduleId = idAt(slot - 1);
    m->rightExpander.moduleId = idAt(slot + 1);
    if (Module* left = row_.count(slot - 1) ? row_[slot - 1] : nullptr) left->rightExpander.moduleId = m->id;
    if (Module* right = row_.count(slot + 1) ? row_[slot + 1] : nullptr) right->leftExpander.moduleId = m->id;
}

bool RackHarness::cabledInput(const Module& module, int inputId) const {
    return std::any_of(cables_.begin(), cables_.end(),
                       [&](const auto& c) { return c->inputModule == &module && c->inputId == inputId; });
}

bool RackHarness::cabledOutput(const Module& module, int outputId) const {
    return std::any_of(cables_.begin(), cables_.end(),
                       [&](const auto& c) { return c->outputModule == &module && c->outputId == outputId; });
}

Cable* RackHarness::connect(Module& from, int outputId, Module& to, int inputId, int64_t cableId) {
    if (!find(from) || !find(to) || fedInputs_.count({&to, inputId})) return nullptr;
    auto cable = std::make_unique<Cable>();
    cable->id = cableId;
    cable->outputModule = &from;
    cable->outputId = outputId;
    cable->inputModule = &to;
    cable->inputId = inputId;
    ContextScope scope(&context_);
    if (!engine_.addCable(cable.get())) return nullptr;
    cables_.push_back(std::move(cable));
    return cables_.back().get();
}

void RackHarness::disconnect(Cable* cable) {
    auto it = std::find_if(cables_.begin(), cables_.end(), [&](const auto& c) { return c.get() == cable; });
    if (it == cables_.end()) return;
    ContextScope scope(&context_);
    std::unique_ptr<Cable> owned = std::move(*it);
    cables_.erase(it);
    engine_.removeCable(owned.get());
    // The engine unpatches an output its last cable leaves; a held output is patched again.
    if (heldOutputs_.count({owned->outputModule, owned->outputId})) {
        heldOutputs_.erase({owned->outputModule, owned->outputId});
        holdOutput(*owned->outputModule, owned->outputId);
    }
}

std::vector<Cable*> RackHarness::cables() const {
    std::vector<Cable*> all;
    for (const auto& c : cables_) all.push_back(c.get());
    return all;
}

void RackHarness::setChannels(Port& port, int channels) {
    port.channels = uint8_t(std::clamp(channels, 1, rack::engine::PORT_MAX_CHANNELS));
    for (int c = port.channels; c < rack::engine::PORT_MAX_CHANNELS; c++) port.voltages[c] = 0.f;
}

void RackHarness::portChanged(Module& module, bool connecting, Port::Type type, int id) {
    ContextScope scope(&context_);
    module.onPortChange(Module::PortChangeEvent{connecting, type, id});
}

bool RackHarness::feedInput(Module& module, int inputId, int channels) {
    if (!find(module) || inputId < 0 || inputId >= module.getNumInputs()) return false;
    if (cabledInput(module, inputId)) return false;
    rack::engine::Input& in = module.inputs[size_t(inputId)];
    const bool wasPatched = in.isConnected();
    setChannels(in, channels);
    fedInputs_.insert({&module, inputId});
    if (!wasPatched) portChanged(module, true, Port::INPUT, inputId);
    return true;
}

bool RackHarness::unfeedInput(Module& module, int inputId) {
    if (!find(module) || inputId < 0 || inputId >= module.getNumInputs()) return false;
    if (cabledInput(module, inputId)) return false;
    rack::engine::Input& in = module.inputs[size_t(inputId)];
    const bool wasPatched = in.isConnected();
    in.channels = 0;
    in.clearVoltages();
    fedInputs_.erase({&module, inputId});
    if (wasPatched) portChanged(module, false, Port::INPUT, inputId);
    return true;
}

bool RackHarness::holdOutput(Module& module, int outputId) {
    if (!find(module) || outputId < 0 || outputId >= module.getNumOutputs()) return false;
    rack::engine::Output& out = module.outputs[size_t(outputId)];
    heldOutputs_.insert({&module, outputId});
    if (out.isConnected()) return true;
    out.channels = 1;
    portChanged(module, true, Port::OUTPUT, outputId);
    return true;
}

bool RackHarness::releaseOutput(Module& module, int outputId) {
    if (!find(module) || outputId < 0 || outputId >= module.getNumOutputs()) return false;
    heldOutputs_.erase({&module, outputId});
    rack::engine::Output& out = module.outputs[size_t(outputId)];
    if (cabledOutput(module, outputId) || !out.isConnected()) return true;
    out.channels = 0;
    out.clearVoltages();
    portChanged(module, false, Port::OUTPUT, outputId);
    return true;
}

void RackHarness::setSampleRate(float sampleRate) {
    ContextScope scope(&context_);
    engine_.setSampleRate(sampleRate);
}

void RackHarness::step(int64_t frames) {
    // Set once for the run rather than once a frame; the caller's mode comes back after it.
    FlushDenormalsScope mode;
    // Already in force for the harness's whole life unless another harness is younger; the check
    // keeps a one-frame step (the benchmark's) free of the swap.
    if (rack::contextGet() == &context_) {
        for (int64_t i = 0; i < frames; ++i) engine_.stepFrame();
        return;
    }
    ContextScope scope(&context_);
    for (int64_t i = 0; i < frames; ++i) engine_.stepFrame();
}

}  // namespace zazivi
