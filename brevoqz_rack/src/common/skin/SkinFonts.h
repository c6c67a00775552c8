#pragma once

#include "Skin.h"

namespace Fonts {
namespace System {
extern const Brevo::Skin::FontDesc Display;
}
namespace Widgets {
extern const Brevo::Skin::FontDesc NumberField, EffectLabel, TabButtonFont, ModButtonFont, SelfDrawSwitchFont;
}
namespace PatchStore {
extern const Brevo::Skin::FontDesc Label, TextEntry;
}
namespace LuaEditor {
extern const Brevo::Skin::FontDesc Code;
}
namespace Waveshaper::Preview {
extern const Brevo::Skin::FontDesc Title, DriveAmount, DriveLabel;
}
}  // namespace Fonts
