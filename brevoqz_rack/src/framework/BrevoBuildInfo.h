#pragma once
// The source revision the plug-in was built from, fixed when the build is configured.

namespace Brevo::Build {
extern const char* const GitHash;
}
