#pragma once
// The time behind rack::system::getTime. The host reads the steady clock; a test may hand it a
// clock of its own that only moves when told, so rules such as "hidden after 0.3 s" are tested
// without sleeping (the panel fixture advances it with its frames).

namespace zazivi::clock {

/** From now on getTime returns `start` plus whatever advance adds. */
void useManual(double start = 0.0);
/** Moves the manual clock on; does nothing while the steady clock is in force. */
void advance(double seconds);
/** Back to the steady clock. */
void useSteady();
bool isManual();

}  // namespace zazivi::clock
