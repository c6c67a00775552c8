#pragma once
// Sizes of the rack the panels are laid out on.

namespace rack::app {

/** One horizontal pitch of panel width, in pixels. */
static constexpr float RACK_GRID_WIDTH = 15.f;
/** The height of every panel, in pixels. */
static constexpr float RACK_GRID_HEIGHT = 380.f;

}  // namespace rack::app

#define RACK_GRID_WIDTH ::rack::app::RACK_GRID_WIDTH
#define RACK_GRID_HEIGHT ::rack::app::RACK_GRID_HEIGHT
