#pragma once
// Native modules: modules written straight against the host's CoreProcessor, registered by a
// plug-in's init with their panel description and a factory.
#include <DevaZazivi/CoreProcessor.hpp>
#include <DevaZazivi/ModuleElements.hpp>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace DevaZazivi {

// What an info record holds; a module's info derives from it and replaces the members it needs.
struct ModuleInfoBase {
    static constexpr std::string_view slug{""};
    static constexpr std::string_view description{""};
    static constexpr uint32_t width_hp = 0;
    static constexpr std::string_view png_filename{""};
    static constexpr std::array<Element, 0> Elements{};
    static constexpr std::array<BypassRoute, 0> bypass_routes{};
};

// The host's view of an info record. The spans point into the plug-in's constant tables.
struct ModuleInfoView {
    std::string_view description;
    uint32_t width_hp = 0;
    std::span<const Element> elements;
    std::span<const ElementCount::Indices> indices;
    std::span<const BypassRoute> bypass_routes;

    template <typename Info>
    static ModuleInfoView makeView() {
        static constexpr auto kIndices = ElementCount::indices(Info::Elements);
        return {Info::description, Info::width_hp, Info::Elements, kIndices, Info::bypass_routes};
    }
};

// Makes a module; may throw (the host reports the failure and goes on without the module).
using ModuleFactory = std::function<std::unique_ptr<CoreProcessor>()>;

// Adds a native module to the host; false when the slug is already taken for the brand or the
// arguments are unusable. Called from a plug-in's init.
bool register_module(std::string_view brand, std::string_view slug, ModuleFactory factory,
                     ModuleInfoView info, std::string_view faceplate);

// Host side: what has been registered.
struct NativeModuleRecord {
    std::string brand;
    std::string slug;
    ModuleFactory factory;
    std::string description;
    uint32_t width_hp = 0;
    std::vector<Element> elements;
    std::vector<ElementCount::Indices> indices;
    std::vector<BypassRoute> bypass_routes;
    std::string faceplate;
    ElementCount::Counts counts;
};

namespace NativeModules {
const std::vector<NativeModuleRecord>& all();
const NativeModuleRecord* find(std::string_view brand, std::string_view slug);
// Forgets the registrations made after the first `count` (a plug-in whose init failed).
void truncate(size_t count);
}  // namespace NativeModules

}  // namespace DevaZazivi
