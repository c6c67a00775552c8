#pragma once
// Process-wide waveshaper tables: 1024 floats per waveshaper type, built once when the plug-in
// loads. Row t covers the input (i - 512) / 32 for the saturating lookup.
namespace vlk::waveshapers {

constexpr int n_ws_types = 43;
constexpr int ws_table_size = 1024;

/** The tables, built on first use behind a guard (a function-local static). */
const float* globalWaveshaperTables();

}  // namespace vlk::waveshapers
