#pragma once

#include <string>

// Choice names that the String, Alias and Korrel oscillators publish for their type parameters.
int stringosc_excitations_count();
std::string stringosc_excitation_name(int i);

int alias_waves_count();
extern const char alias_wave_name[18][16];

std::string korrel_engine_name(int i);
