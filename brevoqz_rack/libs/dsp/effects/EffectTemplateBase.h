#pragma once
// The base of every effect core: the engine's effect class (chosen by the configuration) plus the
// three bindings a core reads through, and the ring-out time some cores report.

#include <cstdint>

namespace vlk::effects::core {

template <typename Config>
class EffectTemplateBase : public Config::BaseClass {
  public:
    using GlobalStorage = typename Config::GlobalStorage;
    using EffectStorage = typename Config::EffectStorage;
    using ValueStorage = typename Config::ValueStorage;

    EffectTemplateBase(GlobalStorage* storage, EffectStorage* slot, ValueStorage* values)
        : Config::BaseClass(storage, slot, values),
          core_storage(storage),
          core_slot(slot),
          core_values(values),
          core_ringout(-1) {}

    GlobalStorage* core_storage;
    EffectStorage* core_slot;
    ValueStorage* core_values;
    int32_t core_ringout;  // in blocks; -1: never stop
};

}  // namespace vlk::effects::core
