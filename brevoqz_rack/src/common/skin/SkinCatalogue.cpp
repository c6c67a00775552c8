// The fixed content of the skin model. Everything lives in this one source file on purpose: static
// initialisation runs in declaration order within a file, and the model must be built colours first,
// then fonts, then component kinds, then connectors (which refer to the kinds).

#include "Skin.h"
#include "SkinColors.h"
#include "SkinConnectors.h"
#include "SkinFonts.h"

namespace Colors {
const Brevo::Skin::Color About::PageText("about.page.text", 255, 255, 255, 255);
const Brevo::Skin::Color About::PageColumnText("about.page.column.text", 255, 144, 0, 255);
const Brevo::Skin::Color About::PageLink("about.page.link", 45, 134, 254, 255);
const Brevo::Skin::Color About::PageHoverLink("about.page.hover.link", 96, 196, 255, 255);
const Brevo::Skin::Color Dialog::ButtonText("dialog.button.text", 0, 0, 0, 255);
const Brevo::Skin::Color Dialog::ButtonHoverText("dialog.button.hover.text", 0, 0, 0, 255);
const Brevo::Skin::Color Dialog::CheckboxBorder("dialog.checkbox.border", 0, 0, 0, 255);
const Brevo::Skin::Color Dialog::CheckboxTick("dialog.checkbox.tick", 0, 0, 0, 255);
const Brevo::Skin::Color Dialog::TextfieldText("dialog.textfield.text", 0, 0, 0, 255);
const Brevo::Skin::Color Dialog::LabelText("dialog.label.text", 0, 0, 0, 255);
const Brevo::Skin::Color Dialog::TitlebarText("dialog.titlebar.text", 255, 255, 255, 255);
const Brevo::Skin::Color Dialog::CheckboxBackground("dialog.checkbox.background", 255, 255, 255, 255);
const Brevo::Skin::Color Dialog::TextfieldBackground("dialog.textfield.background", 255, 255, 255, 255);
const Brevo::Skin::Color Dialog::Border("dialog.border", 151, 151, 151, 255);
const Brevo::Skin::Color Dialog::TitlebarBackground("dialog.titlebar.background", 151, 151, 151, 255);
const Brevo::Skin::Color Dialog::ButtonBorder("dialog.button.border", 151, 151, 151, 255);
const Brevo::Skin::Color Dialog::ButtonPressedBorder("dialog.button.pressed.border", 151, 151, 151, 255);
const Brevo::Skin::Color Dialog::ButtonBackground("dialog.button.background", 227, 227, 227, 255);
const Brevo::Skin::Color Dialog::Background("dialog.background", 205, 206, 212, 255);
const Brevo::Skin::Color Dialog::ButtonHoverBorder("dialog.button.hover.border", 0, 0, 0, 0);
const Brevo::Skin::Color Dialog::ButtonPressedText("dialog.button.pressed.text", 255, 147, 0, 255);
const Brevo::Skin::Color Dialog::ButtonHoverBackground("dialog.button.hover.background", 241, 187, 114, 255);
const Brevo::Skin::Color Dialog::ButtonPressedBackground("dialog.button.pressed.background", 128, 73, 0, 255);
const Brevo::Skin::Color Dialog::TextfieldBorder("dialog.textfield.border", 160, 160, 160, 255);
const Brevo::Skin::Color Dialog::TextfieldCaret("dialog.textfield.caret", 160, 160, 160, 255);
const Brevo::Skin::Color Dialog::LabelTextError("dialog.label.text.error", 255, 0, 0, 255);
const Brevo::Skin::Color Dialog::TextfieldFocus("dialog.textfield.focus", 214, 214, 255, 255);
const Brevo::Skin::Color Effect::LabelPresetname("effect.label.presetname", 0, 0, 0, 255);
const Brevo::Skin::Color Effect::MenuText("effect.menu.text", 0, 0, 0, 255);
const Brevo::Skin::Color Effect::MenuTextHover("effect.menu.text.hover", 0, 0, 0, 255);
const Brevo::Skin::Color Effect::GridBorder("effect.grid.border", 0, 0, 0, 255);
const Brevo::Skin::Color Effect::GridSceneBorder("effect.grid.scene.border", 0, 0, 0, 255);
const Brevo::Skin::Color Effect::GridSceneText("effect.grid.scene.text", 0, 0, 0, 255);
const Brevo::Skin::Color Effect::GridSceneBorderHover("effect.grid.scene.border.hover", 0, 0, 0, 255);
const Brevo::Skin::Color Effect::GridSceneTextHover("effect.grid.scene.text.hover", 0, 0, 0, 255);
const Brevo::Skin::Color Effect::GridUnselectedBorder("effect.grid.unselected.border", 0, 0, 0, 255);
const Brevo::Skin::Color Effect::GridUnselectedBorderHover("effect.grid.unselected.border.hover", 0, 0, 0,
                                                           255);
const Brevo::Skin::Color Effect::GridSelectedBorder("effect.grid.selected.border", 0, 0, 0, 255);
const Brevo::Skin::Color Effect::GridSelectedBorderHover("effect.grid.selected.border.hover", 0, 0, 0, 255);
const Brevo::Skin::Color Effect::GridBypassedBorder("effect.grid.bypassed.border", 0, 0, 0, 255);
const Brevo::Skin::Color Effect::GridBypassedBorderHover("effect.grid.bypassed.border.hover", 0, 0, 0, 255);
const Brevo::Skin::Color Effect::GridBypassedSelectedBorder("effect.grid.bypassed.selected.border", 0, 0, 0,
                                                            255);
const Brevo::Skin::Color Effect::GridBypassedSelectedBorderHover("effect.grid.bypassed.selected.border.hover",
                                                                 0, 0, 0, 255);
const Brevo::Skin::Color Effect::GridSceneBackground("effect.grid.scene.background", 255, 255, 255, 255);
const Brevo::Skin::Color Effect::GridUnselectedText("effect.grid.unselected.text", 255, 255, 255, 255);
const Brevo::Skin::Color Effect::GridUnselectedTextHover("effect.grid.unselected.text.hover", 255, 255, 255,
                                                         255);
const Brevo::Skin::Color Effect::GridSelectedBackground("effect.grid.selected.background", 255, 255, 255,
                                                        255);
const Brevo::Skin::Color Effect::GridBypassedSelectedText("effect.grid.bypassed.selected.text", 255, 255, 255,
                                                          255);
const Brevo::Skin::Color Effect::GridUnselectedBackground("effect.grid.unselected.background", 151, 151, 151,
                                                          255);
const Brevo::Skin::Color Effect::GridBypassedText("effect.grid.bypassed.text", 151, 151, 151, 255);
const Brevo::Skin::Color Effect::GridBypassedTextHover("effect.grid.bypassed.text.hover", 151, 151, 151, 255);
const Brevo::Skin::Color Effect::GridBypassedSelectedTextHover("effect.grid.bypassed.selected.text.hover",
                                                               151, 151, 151, 255);
const Brevo::Skin::Color Effect::GridSceneBackgroundHover("effect.grid.scene.background.hover", 212, 212, 212,
                                                          255);
const Brevo::Skin::Color Effect::GridUnselectedBackgroundHover("effect.grid.unselected.background.hover", 212,
                                                               212, 212, 255);
const Brevo::Skin::Color Effect::GridSelectedBackgroundHover("effect.grid.selected.background.hover", 212,
                                                             212, 212, 255);
const Brevo::Skin::Color Effect::GridSelectedText("effect.grid.selected.text", 32, 32, 32, 255);
const Brevo::Skin::Color Effect::GridSelectedTextHover("effect.grid.selected.text.hover", 32, 32, 32, 255);
const Brevo::Skin::Color Effect::GridBypassedBackground("effect.grid.bypassed.background", 57, 59, 69, 255);
const Brevo::Skin::Color Effect::GridBypassedSelectedBackground("effect.grid.bypassed.selected.background",
                                                                57, 59, 69, 255);
const Brevo::Skin::Color Effect::GridBypassedBackgroundHover("effect.grid.bypassed.background.hover", 96, 98,
                                                             108, 255);
const Brevo::Skin::Color Effect::GridBypassedSelectedBackgroundHover(
    "effect.grid.bypassed.selected.background.hover", 96, 98, 108, 255);
const Brevo::Skin::Color Effect::LabelText("effect.label.text", 76, 76, 76, 255);
const Brevo::Skin::Color Effect::LabelSeparator("effect.label.separator", 106, 106, 106, 255);
const Brevo::Skin::Color FormulaEditor::Text("formulaeditor.text", 0, 0, 0, 255);
const Brevo::Skin::Color FormulaEditor::LinenumberText("formulaeditor.linenumber.text", 0, 0, 0, 255);
const Brevo::Skin::Color FormulaEditor::DebuggerText("formulaeditor.debugger.text", 0, 0, 0, 255);
const Brevo::Skin::Color FormulaEditor::LuaComment("formulaeditor.lua.comment", 151, 151, 151, 255);
const Brevo::Skin::Color FormulaEditor::LinenumberBackground("formulaeditor.linenumber.background", 205, 206,
                                                             212, 255);
const Brevo::Skin::Color FormulaEditor::DebuggerRowPrimary("formulaeditor.debugger.row.primary", 205, 206,
                                                           212, 255);
const Brevo::Skin::Color FormulaEditor::Highlight("formulaeditor.highlight", 212, 212, 212, 255);
const Brevo::Skin::Color FormulaEditor::LuaBracket("formulaeditor.lua.bracket", 57, 59, 69, 255);
const Brevo::Skin::Color FormulaEditor::LuaInterpunction("formulaeditor.lua.interpunction", 17, 17, 17, 255);
const Brevo::Skin::Color FormulaEditor::DebuggerTextSubscriptions("formulaeditor.debugger.text.subscriptions",
                                                                  96, 96, 96, 255);
const Brevo::Skin::Color FormulaEditor::LuaError("formulaeditor.lua.error", 255, 0, 0, 255);
const Brevo::Skin::Color FormulaEditor::LuaIdentifier("formulaeditor.lua.identifier", 38, 109, 190, 255);
const Brevo::Skin::Color FormulaEditor::LuaKeyword("formulaeditor.lua.keyword", 83, 123, 0, 255);
const Brevo::Skin::Color FormulaEditor::LuaString("formulaeditor.lua.string", 151, 117, 0, 255);
const Brevo::Skin::Color FormulaEditor::DebuggerRowSecondary("formulaeditor.debugger.row.secondary", 186, 187,
                                                             192, 255);
const Brevo::Skin::Color FormulaEditor::LuaNumber("formulaeditor.lua.number", 203, 75, 22, 255);
const Brevo::Skin::Color FormulaEditor::Background("formulaeditor.background", 245, 246, 238, 255);
const Brevo::Skin::Color InfoWindow::Border("infowindow.border", 0, 0, 0, 255);
const Brevo::Skin::Color InfoWindow::Text("infowindow.text", 0, 0, 0, 255);
const Brevo::Skin::Color InfoWindow::TextModulationNegative("infowindow.text.modulation.negative", 0, 0, 0,
                                                            255);
const Brevo::Skin::Color InfoWindow::TextModulationPositive("infowindow.text.modulation.positive", 0, 0, 0,
                                                            255);
const Brevo::Skin::Color InfoWindow::TextModulationValueNegative("infowindow.text.modulation.value.negative",
                                                                 0, 0, 0, 255);
const Brevo::Skin::Color InfoWindow::TextModulationValuePositive("infowindow.text.modulation.value.positive",
                                                                 0, 0, 0, 255);
const Brevo::Skin::Color InfoWindow::Background("infowindow.background", 255, 255, 255, 255);
const Brevo::Skin::Color LFO::TypeUnselectedText("lfo.type.unselected.text", 0, 0, 0, 255);
const Brevo::Skin::Color LFO::TypeSelectedText("lfo.type.selected.text", 0, 0, 0, 255);
const Brevo::Skin::Color LFO::StepseqButtonArrow("lfo.stepseq.button.arrow", 0, 0, 0, 255);
const Brevo::Skin::Color LFO::StepseqButtonArrowHover("lfo.stepseq.button.arrow.hover", 0, 0, 0, 255);
const Brevo::Skin::Color LFO::StepseqPopupBorder("lfo.stepseq.popup.border", 0, 0, 0, 255);
const Brevo::Skin::Color LFO::StepseqPopupText("lfo.stepseq.popup.text", 0, 0, 0, 255);
const Brevo::Skin::Color LFO::WaveformWave("lfo.waveform.wave", 0, 0, 0, 255);
const Brevo::Skin::Color LFO::WaveformRulerText("lfo.waveform.ruler.text", 0, 0, 0, 255);
const Brevo::Skin::Color LFO::WaveformRulerTicks("lfo.waveform.ruler.ticks", 0, 0, 0, 255);
const Brevo::Skin::Color LFO::StepseqWave("lfo.stepseq.wave", 255, 255, 255, 255);
const Brevo::Skin::Color LFO::StepseqPopupBackground("lfo.stepseq.popup.background", 255, 255, 255, 255);
const Brevo::Skin::Color LFO::StepseqButtonBorder("lfo.stepseq.button.border", 151, 151, 151, 255);
const Brevo::Skin::Color LFO::StepseqBackground("lfo.stepseq.background", 255, 144, 0, 255);
const Brevo::Skin::Color LFO::WaveformBackground("lfo.waveform.background", 255, 144, 0, 255);
const Brevo::Skin::Color LFO::StepseqButtonBackground("lfo.stepseq.button.background", 227, 227, 227, 255);
const Brevo::Skin::Color LFO::StepseqLoopMarkers("lfo.stepseq.loop.markers", 18, 52, 99, 255);
const Brevo::Skin::Color LFO::StepseqStepFill("lfo.stepseq.step.fill", 18, 52, 99, 255);
const Brevo::Skin::Color LFO::WaveformWaveDeactivated("lfo.waveform.wave.deactivated", 0, 0, 0, 96);
const Brevo::Skin::Color LFO::WaveformWaveGhosted("lfo.waveform.wave.ghosted", 0, 0, 0, 96);
const Brevo::Skin::Color LFO::WaveformBounds("lfo.waveform.bounds", 224, 128, 0, 255);
const Brevo::Skin::Color LFO::WaveformCenter("lfo.waveform.center", 224, 128, 0, 255);
const Brevo::Skin::Color LFO::WaveformRulerTicksExtended("lfo.waveform.ruler.ticks.extended", 224, 128, 0,
                                                         255);
const Brevo::Skin::Color LFO::StepseqButtonHover("lfo.stepseq.button.hover", 241, 187, 114, 255);
const Brevo::Skin::Color LFO::StepseqColumnShadow("lfo.stepseq.column.shadow", 109, 109, 125, 255);
const Brevo::Skin::Color LFO::StepseqEnvelope("lfo.stepseq.envelope", 109, 109, 125, 255);
const Brevo::Skin::Color LFO::StepseqStepFillOutside("lfo.stepseq.step.fill.outside", 128, 128, 128, 255);
const Brevo::Skin::Color LFO::WaveformEnvelope("lfo.waveform.envelope", 176, 96, 0, 255);
const Brevo::Skin::Color LFO::WaveformRulerTicksSmall("lfo.waveform.ruler.ticks.small", 176, 96, 0, 255);
const Brevo::Skin::Color LFO::TitleText("lfo.title.text", 0, 0, 0, 192);
const Brevo::Skin::Color LFO::StepseqStepFillDeactivated("lfo.stepseq.step.fill.deactivated", 46, 134, 255,
                                                         255);
const Brevo::Skin::Color LFO::StepseqTriggerClick("lfo.stepseq.trigger.click", 50, 84, 131, 255);
const Brevo::Skin::Color LFO::StepseqLoopStepSecondary("lfo.stepseq.loop.step.secondary", 154, 191, 224, 255);
const Brevo::Skin::Color LFO::StepseqLoopStepPrimary("lfo.stepseq.loop.step.primary", 169, 208, 239, 255);
const Brevo::Skin::Color LFO::WaveformDots("lfo.waveform.dots", 192, 112, 0, 255);
const Brevo::Skin::Color LFO::StepseqLoopOutsideStepSecondary("lfo.stepseq.loop.outside.step.secondary", 208,
                                                              208, 208, 255);
const Brevo::Skin::Color LFO::StepseqDragLine("lfo.stepseq.drag.line", 221, 221, 255, 255);
const Brevo::Skin::Color LFO::StepseqLoopOutsideStepPrimary("lfo.stepseq.loop.outside.step.primary", 222, 222,
                                                            222, 255);
const Brevo::Skin::Color LFO::TypeSelectedBackground("lfo.type.selected.background", 255, 152, 21, 255);
const Brevo::Skin::Color Menu::Name("menu.name", 0, 0, 0, 255);
const Brevo::Skin::Color Menu::Value("menu.value", 0, 0, 0, 255);
const Brevo::Skin::Color Menu::NameDeactivated("menu.name.deactivated", 180, 180, 180, 255);
const Brevo::Skin::Color Menu::ValueDeactivated("menu.value.deactivated", 180, 180, 180, 255);
const Brevo::Skin::Color Menu::NameHover("menu.name.hover", 60, 20, 0, 255);
const Brevo::Skin::Color Menu::ValueHover("menu.value.hover", 60, 20, 0, 255);
const Brevo::Skin::Color FilterMenu::ValueHover("filtermenu.value.hover", 255, 255, 255, 255);
const Brevo::Skin::Color FilterMenu::Value("filtermenu.value", 255, 154, 16, 255);
const Brevo::Skin::Color PopupMenu::Text("popupmenu.text", 255, 255, 255, 255);
const Brevo::Skin::Color PopupMenu::TextHeader("popupmenu.text.header", 255, 255, 255, 255);
const Brevo::Skin::Color PopupMenu::BackgroundHighlight("popupmenu.background.highlight", 96, 96, 96, 255);
const Brevo::Skin::Color PopupMenu::Background("popupmenu.background", 48, 48, 48, 255);
const Brevo::Skin::Color PopupMenu::TextHighlight("popupmenu.text.highlight", 238, 238, 255, 255);
const Brevo::Skin::Color ModButton::MacroSliderCurrentvalue("modbutton.macro.slider.currentvalue", 255, 144,
                                                            0, 255);
const Brevo::Skin::Color ModButton::UnusedFill("modbutton.unused.fill", 18, 52, 99, 255);
const Brevo::Skin::Color ModButton::UsedFill("modbutton.used.fill", 18, 52, 99, 255);
const Brevo::Skin::Color ModButton::SelectedText("modbutton.selected.text", 18, 52, 99, 255);
const Brevo::Skin::Color ModButton::MacroSliderBorder("modbutton.macro.slider.border", 18, 52, 99, 255);
const Brevo::Skin::Color ModButton::UnusedText("modbutton.unused.text", 46, 134, 254, 255);
const Brevo::Skin::Color ModButton::SelectedFrame("modbutton.selected.frame", 46, 134, 254, 255);
const Brevo::Skin::Color ModButton::ArmedTextUsedmodHover("modbutton.armed.text.usedmod.hover", 46, 134, 254,
                                                          255);
const Brevo::Skin::Color ModButton::MacroSliderFill("modbutton.macro.slider.fill", 46, 134, 254, 255);
const Brevo::Skin::Color ModButton::UnusedFrameHover("modbutton.unused.frame.hover", 144, 216, 255, 255);
const Brevo::Skin::Color ModButton::UnusedTextHover("modbutton.unused.text.hover", 144, 216, 255, 255);
const Brevo::Skin::Color ModButton::SelectedUsedFrame("modbutton.selected.used.frame", 144, 216, 255, 255);
const Brevo::Skin::Color ModButton::SelectedUsedText("modbutton.selected.used.text", 144, 216, 255, 255);
const Brevo::Skin::Color ModButton::ArmedFrame("modbutton.armed.frame", 173, 255, 107, 255);
const Brevo::Skin::Color ModButton::ArmedText("modbutton.armed.text", 173, 255, 107, 255);
const Brevo::Skin::Color ModButton::UsedFrameHover("modbutton.used.frame.hover", 192, 235, 255, 255);
const Brevo::Skin::Color ModButton::UsedTextHover("modbutton.used.text.hover", 192, 235, 255, 255);
const Brevo::Skin::Color ModButton::SelectedFrameHover("modbutton.selected.frame.hover", 192, 235, 255, 255);
const Brevo::Skin::Color ModButton::SelectedTextHover("modbutton.selected.text.hover", 192, 235, 255, 255);
const Brevo::Skin::Color ModButton::UsedTextUsedmodHover("modbutton.used.text.usedmod.hover", 154, 225, 95,
                                                         255);
const Brevo::Skin::Color ModButton::SelectedTextUsedmodHover("modbutton.selected.text.usedmod.hover", 154,
                                                             225, 95, 255);
const Brevo::Skin::Color ModButton::SelectedUsedTextUsedmodHover("modbutton.selected.used.text.usedmod.hover",
                                                                 154, 225, 95, 255);
const Brevo::Skin::Color ModButton::UnusedFrame("modbutton.unused.frame", 32, 93, 176, 255);
const Brevo::Skin::Color ModButton::MacroSliderBackground("modbutton.macro.slider.background", 32, 93, 176,
                                                          255);
const Brevo::Skin::Color ModButton::SelectedFill("modbutton.selected.fill", 35, 100, 192, 255);
const Brevo::Skin::Color ModButton::SelectedUsedFill("modbutton.selected.used.fill", 35, 100, 192, 255);
const Brevo::Skin::Color ModButton::UsedFrame("modbutton.used.frame", 64, 173, 255, 255);
const Brevo::Skin::Color ModButton::UsedText("modbutton.used.text", 64, 173, 255, 255);
const Brevo::Skin::Color ModButton::SelectedUsedFrameHover("modbutton.selected.used.frame.hover", 185, 255,
                                                           255, 255);
const Brevo::Skin::Color ModButton::SelectedUsedTextHover("modbutton.selected.used.text.hover", 185, 255, 255,
                                                          255);
const Brevo::Skin::Color ModButton::ArmedFrameHover("modbutton.armed.frame.hover", 208, 255, 255, 255);
const Brevo::Skin::Color ModButton::ArmedTextHover("modbutton.armed.text.hover", 208, 255, 255, 255);
const Brevo::Skin::Color ModButton::ArmedFill("modbutton.armed.fill", 116, 172, 72, 255);
const Brevo::Skin::Color MSEGEditor::PanelText("msegeditor.panel.text", 0, 0, 0, 255);
const Brevo::Skin::Color MSEGEditor::NumberfieldText("msegeditor.numberfield.text", 0, 0, 0, 255);
const Brevo::Skin::Color MSEGEditor::NumberfieldTextHover("msegeditor.numberfield.text.hover", 0, 0, 0, 255);
const Brevo::Skin::Color MSEGEditor::Curve("msegeditor.curve", 255, 255, 255, 255);
const Brevo::Skin::Color MSEGEditor::CurveHighlight("msegeditor.curve.highlight", 255, 144, 0, 255);
const Brevo::Skin::Color MSEGEditor::Panel("msegeditor.panel", 205, 206, 212, 255);
const Brevo::Skin::Color MSEGEditor::LoopRegionFill("msegeditor.loop.region.fill", 32, 32, 32, 255);
const Brevo::Skin::Color MSEGEditor::AxisText("msegeditor.axis.text", 180, 180, 180, 255);
const Brevo::Skin::Color MSEGEditor::Background("msegeditor.background", 17, 17, 17, 255);
const Brevo::Skin::Color MSEGEditor::CurveDeformed("msegeditor.curve.deformed", 128, 128, 128, 255);
const Brevo::Skin::Color MSEGEditor::FillGradientStart("msegeditor.fill.gradient.start", 255, 144, 0, 128);
const Brevo::Skin::Color MSEGEditor::AxisLine("msegeditor.axis.line", 255, 255, 255, 128);
const Brevo::Skin::Color MSEGEditor::GridPrimary("msegeditor.grid.primary", 255, 255, 255, 128);
const Brevo::Skin::Color MSEGEditor::AxisTextSecondary("msegeditor.axis.text.secondary", 180, 180, 180, 192);
const Brevo::Skin::Color MSEGEditor::FillGradientEnd("msegeditor.fill.gradient.end", 255, 144, 0, 16);
const Brevo::Skin::Color MSEGEditor::LoopRegionBorder("msegeditor.loop.region.border", 255, 144, 0, 144);
const Brevo::Skin::Color MSEGEditor::LoopMarker("msegeditor.loop.marker", 255, 147, 0, 144);
const Brevo::Skin::Color MSEGEditor::GridSecondaryVertical("msegeditor.grid.secondary.vertical", 255, 255,
                                                           255, 24);
const Brevo::Skin::Color MSEGEditor::GridSecondaryHorizontal("msegeditor.grid.secondary.horizontal", 255, 255,
                                                             255, 32);
const Brevo::Skin::Color MSEGEditor::LoopRegionAxis("msegeditor.loop.region.axis", 255, 255, 255, 48);
const Brevo::Skin::Color NumberField::Text("numberfield.text", 0, 0, 0, 255);
const Brevo::Skin::Color NumberField::TextHover("numberfield.text.hover", 0, 0, 0, 255);
const Brevo::Skin::Color Osc::WavenameText("osc.wavename.text", 0, 0, 0, 255);
const Brevo::Skin::Color Osc::WaveformAnimated("osc.waveform.animated", 255, 255, 255, 255);
const Brevo::Skin::Color Osc::WavenameTextHover("osc.wavename.text.hover", 255, 255, 255, 255);
const Brevo::Skin::Color Osc::TypeTextHover("osc.type.text.hover", 255, 255, 255, 255);
const Brevo::Skin::Color Osc::Waveform("osc.waveform", 255, 144, 0, 255);
const Brevo::Skin::Color Osc::Waveform3dCurrent("osc.waveform3d.current", 255, 144, 0, 255);
const Brevo::Skin::Color Osc::WavenameBackground("osc.wavename.background", 255, 160, 16, 255);
const Brevo::Skin::Color Osc::WavenameBackgroundHover("osc.wavename.background.hover", 255, 160, 16, 255);
const Brevo::Skin::Color Osc::WavenameFrame("osc.wavename.frame", 255, 160, 16, 255);
const Brevo::Skin::Color Osc::WavenameFrameHover("osc.wavename.frame.hover", 255, 160, 16, 255);
const Brevo::Skin::Color Osc::WaveformDots("osc.waveform.dots", 64, 64, 64, 255);
const Brevo::Skin::Color Osc::Waveform3dGradientStart("osc.waveform3d.gradient.start", 160, 96, 16, 255);
const Brevo::Skin::Color Osc::Waveform3dGradientEnd("osc.waveform3d.gradient.end", 160, 96, 16, 255);
const Brevo::Skin::Color Osc::LineBounds("osc.line.bounds", 70, 70, 70, 255);
const Brevo::Skin::Color Osc::LineCenter("osc.line.center", 90, 90, 90, 255);
const Brevo::Skin::Color Osc::Waveform3dFillGradientStart("osc.waveform3d.fill.gradient.start", 235, 110, 0,
                                                          50);
const Brevo::Skin::Color Osc::Waveform3dFillGradientEnd("osc.waveform3d.fill.gradient.end", 255, 90, 0, 50);
const Brevo::Skin::Color Osc::TypeText("osc.type.text", 255, 158, 0, 255);
const Brevo::Skin::Color Waveshaper::Text("waveshaper.text", 0, 0, 0, 255);
const Brevo::Skin::Color Waveshaper::TextHover("waveshaper.text.hover", 0, 0, 0, 255);
const Brevo::Skin::Color Waveshaper::WaveformHover("waveshaper.waveform.hover", 255, 255, 255, 255);
const Brevo::Skin::Color Waveshaper::PreviewBorder("waveshaper.preview.border", 255, 255, 255, 255);
const Brevo::Skin::Color Waveshaper::PreviewText("waveshaper.preview.text", 255, 255, 255, 255);
const Brevo::Skin::Color Waveshaper::Waveform("waveshaper.waveform", 255, 144, 0, 255);
const Brevo::Skin::Color Waveshaper::WaveformDots("waveshaper.waveform.dots", 64, 64, 64, 255);
const Brevo::Skin::Color Waveshaper::PreviewBackground("waveshaper.preview.background", 10, 10, 20, 255);
const Brevo::Skin::Color Editor::OverlayBackground("editor.overlay.background", 0, 0, 0, 217);
const Brevo::Skin::Color PatchBrowser::Text("patchbrowser.text", 0, 0, 0, 255);
const Brevo::Skin::Color PatchBrowser::TypeaheadText("patchbrowser.typeahead.text", 0, 0, 0, 255);
const Brevo::Skin::Color PatchBrowser::TypeaheadSubtext("patchbrowser.typeahead.subtext", 0, 0, 0, 255);
const Brevo::Skin::Color PatchBrowser::TypeaheadBackground("patchbrowser.typeahead.background", 255, 255, 255,
                                                           255);
const Brevo::Skin::Color PatchBrowser::TooltipBorder("patchbrowser.tooltip.border", 151, 151, 151, 255);
const Brevo::Skin::Color PatchBrowser::TooltipText("patchbrowser.tooltip.text", 21, 21, 21, 255);
const Brevo::Skin::Color PatchBrowser::TooltipBackground("patchbrowser.tooltip.background", 227, 227, 227,
                                                         255);
const Brevo::Skin::Color PatchBrowser::TextHover("patchbrowser.text.hover", 0, 0, 0, 0);
const Brevo::Skin::Color PatchBrowser::TypeaheadTextHighlight("patchbrowser.typeahead.text.highlight", 0, 0,
                                                              100, 255);
const Brevo::Skin::Color PatchBrowser::TypeaheadSubtextHighlight("patchbrowser.typeahead.subtext.highlight",
                                                                 0, 0, 100, 255);
const Brevo::Skin::Color PatchBrowser::TypeaheadBorder("patchbrowser.typeahead.border", 100, 100, 130, 255);
const Brevo::Skin::Color PatchBrowser::TypeaheadSeparator("patchbrowser.typeahead.separator", 140, 140, 140,
                                                          255);
const Brevo::Skin::Color PatchBrowser::TypeaheadBackgroundHighlight(
    "patchbrowser.typeahead.background.highlight", 210, 210, 255, 255);
const Brevo::Skin::Color Scene::SplitPolyText("scene.split_poly.text", 0, 0, 0, 255);
const Brevo::Skin::Color Scene::SplitPolyTextHover("scene.split_poly.text.hover", 0, 0, 0, 255);
const Brevo::Skin::Color Scene::KeytrackrootText("scene.keytrackroot.text", 0, 0, 0, 255);
const Brevo::Skin::Color Scene::KeytrackrootTextHover("scene.keytrackroot.text.hover", 0, 0, 0, 255);
const Brevo::Skin::Color Scene::PbrangeTextHover("scene.pbrange.text.hover", 255, 255, 255, 255);
const Brevo::Skin::Color Scene::PbrangeText("scene.pbrange.text", 255, 147, 0, 255);
const Brevo::Skin::Color Slider::DarkLabel("slider.dark.label", 0, 0, 0, 255);
const Brevo::Skin::Color Slider::LightLabel("slider.light.label", 255, 255, 255, 255);
const Brevo::Skin::Color Slider::ModulationPositive("slider.modulation.positive", 173, 255, 107, 255);
const Brevo::Skin::Color Slider::ModulationNegative("slider.modulation.negative", 173, 255, 107, 255);
const Brevo::Skin::Color VuMeter::Unavailabletext("vumeter.unavailabletext", 255, 144, 0, 255);
const Brevo::Skin::Color VuMeter::Background("vumeter.background", 21, 21, 21, 255);
const Brevo::Skin::Color VuMeter::Border("vumeter.border", 205, 206, 212, 255);
const Brevo::Skin::Color VirtualKeyboard::Text("vkb.text", 0, 0, 0, 255);
const Brevo::Skin::Color VirtualKeyboard::KeyBlack("vkb.key.black", 0, 0, 0, 255);
const Brevo::Skin::Color VirtualKeyboard::OctaveArrow("vkb.octave.arrow", 0, 0, 0, 255);
const Brevo::Skin::Color VirtualKeyboard::WheelBackground("vkb.wheel.background", 255, 255, 255, 255);
const Brevo::Skin::Color VirtualKeyboard::KeyWhite("vkb.key.white", 255, 255, 255, 255);
const Brevo::Skin::Color VirtualKeyboard::WheelBorder("vkb.wheel.border", 151, 151, 151, 255);
const Brevo::Skin::Color VirtualKeyboard::OctaveBackground("vkb.octave.background", 151, 151, 151, 255);
const Brevo::Skin::Color VirtualKeyboard::WheelValue("vkb.wheel.value", 255, 144, 0, 255);
const Brevo::Skin::Color VirtualKeyboard::KeyPressed("vkb.key.pressed", 255, 144, 0, 255);
const Brevo::Skin::Color VirtualKeyboard::KeySeparator("vkb.key.separator", 0, 0, 0, 96);
const Brevo::Skin::Color VirtualKeyboard::KeyMouseOver("vkb.key.mouse_over", 255, 144, 0, 128);
const Brevo::Skin::Color VirtualKeyboard::Shadow("vkb.shadow", 0, 0, 0, 64);
const Brevo::Skin::Color TabBar::Text("tabbar.text", 255, 255, 255, 255);
const Brevo::Skin::Color TabBar::TextHover("tabbar.text.hover", 255, 144, 0, 255);
const Brevo::Skin::Color TabBar::InactiveBackground("tabbar.inactive.background", 30, 30, 30, 255);
const Brevo::Skin::Color TabBar::ActiveBackground("tabbar.active.background", 100, 50, 0, 255);
const Brevo::Skin::Color TabBar::Border("tabbar.border", 180, 100, 0, 255);
const Brevo::Skin::Color MultiSwitch::Text("multiswitch.text", 0, 0, 0, 255);
const Brevo::Skin::Color MultiSwitch::OnText("multiswitch.on.text", 0, 0, 0, 255);
const Brevo::Skin::Color MultiSwitch::HoverText("multiswitch.hover.text", 0, 0, 0, 255);
const Brevo::Skin::Color MultiSwitch::Border("multiswitch.border", 151, 151, 151, 255);
const Brevo::Skin::Color MultiSwitch::Separator("multiswitch.separator", 151, 151, 151, 255);
const Brevo::Skin::Color MultiSwitch::TextDeactivated("multiswitch.text.deactivated", 151, 151, 151, 255);
const Brevo::Skin::Color MultiSwitch::Background("multiswitch.background", 227, 227, 227, 255);
const Brevo::Skin::Color MultiSwitch::HoveronBorder("multiswitch.hoveron.border", 0, 0, 0, 0);
const Brevo::Skin::Color MultiSwitch::UnpressedHighlight("multiswitch.unpressed.highlight", 0, 0, 0, 0);
const Brevo::Skin::Color MultiSwitch::HoveronText("multiswitch.hoveron.text", 255, 147, 0, 255);
const Brevo::Skin::Color MultiSwitch::HoverFill("multiswitch.hover.fill", 241, 187, 114, 255);
const Brevo::Skin::Color MultiSwitch::HoveronFill("multiswitch.hoveron.fill", 128, 73, 0, 255);
const Brevo::Skin::Color MultiSwitch::OnFill("multiswitch.on.fill", 255, 154, 16, 255);
const Brevo::Skin::Color TuningOverlay::KeyboardSeparator("tuningeditor.keyboard.separator", 0, 0, 0, 255);
const Brevo::Skin::Color TuningOverlay::KeyboardTextPressed("tuningeditor.keyboard.text.pressed", 0, 0, 0,
                                                            255);
const Brevo::Skin::Color TuningOverlay::KeyboardText("tuningeditor.keyboard.text", 255, 255, 255, 255);
const Brevo::Skin::Color TuningOverlay::RadialKnobThumb("tuningeditor.radial.knob.thumb", 255, 255, 255, 255);
const Brevo::Skin::Color TuningOverlay::IntervalNotelabelForegroundHoverPlayed(
    "tuningeditor.interval.notelabel.foreground.hover.played", 255, 255, 255, 255);
const Brevo::Skin::Color TuningOverlay::IntervalHeatmapZero("tuningeditor.interval.heatmap.zero", 255, 255,
                                                            255, 255);
const Brevo::Skin::Color TuningOverlay::KeyboardKeyWhite("tuningeditor.keyboard.key.white", 151, 151, 151,
                                                         255);
const Brevo::Skin::Color TuningOverlay::ScalaComment("tuningeditor.scala.comment", 151, 151, 151, 255);
const Brevo::Skin::Color TuningOverlay::RadialTonelabel("tuningeditor.radial.tonelabel", 151, 151, 151, 255);
const Brevo::Skin::Color TuningOverlay::RadialTonelabelBorder("tuningeditor.radial.tonelabel.border", 151,
                                                              151, 151, 255);
const Brevo::Skin::Color TuningOverlay::IntervalNotelabelBackground(
    "tuningeditor.interval.notelabel.background", 151, 151, 151, 255);
const Brevo::Skin::Color TuningOverlay::ScalaPlayed("tuningeditor.scala.played", 255, 144, 0, 255);
const Brevo::Skin::Color TuningOverlay::RadialKnobPlayed("tuningeditor.radial.knob.played", 255, 144, 0, 255);
const Brevo::Skin::Color TuningOverlay::RadialTonelabelPlayed("tuningeditor.radial.tonelabel.played", 255,
                                                              144, 0, 255);
const Brevo::Skin::Color TuningOverlay::RadialTonelabelBackgroundPlayed(
    "tuningeditor.radial.tonelabel.background.played", 255, 144, 0, 255);
const Brevo::Skin::Color TuningOverlay::IntervalNotelabelBackgroundPlayed(
    "tuningeditor.interval.notelabel.background.played", 255, 144, 0, 255);
const Brevo::Skin::Color TuningOverlay::SCLKBM::Background("tuningeditor.scala.background", 21, 21, 21, 255);
const Brevo::Skin::Color TuningOverlay::SCLKBM::Editor::Background("tuningeditor.scala.background", 21, 21,
                                                                   21, 255);
const Brevo::Skin::Color TuningOverlay::RadialBackground("tuningeditor.radial.background", 21, 21, 21, 255);
const Brevo::Skin::Color TuningOverlay::RadialTonelabelBackground("tuningeditor.radial.tonelabel.background",
                                                                  21, 21, 21, 255);
const Brevo::Skin::Color TuningOverlay::RadialTonelabelTextPlayed("tuningeditor.radial.tonelabel.text.played",
                                                                  21, 21, 21, 255);
const Brevo::Skin::Color TuningOverlay::IntervalBackground("tuningeditor.interval.background", 21, 21, 21,
                                                           255);
const Brevo::Skin::Color TuningOverlay::IntervalNotelabelForeground(
    "tuningeditor.interval.notelabel.foreground", 21, 21, 21, 255);
const Brevo::Skin::Color TuningOverlay::IntervalNotelabelForegroundPlayed(
    "tuningeditor.interval.notelabel.foreground.played", 21, 21, 21, 255);
const Brevo::Skin::Color TuningOverlay::IntervalText("tuningeditor.interval.text", 21, 21, 21, 255);
const Brevo::Skin::Color TuningOverlay::ScalaBorder("tuningeditor.scala.border", 227, 227, 227, 255);
const Brevo::Skin::Color TuningOverlay::ScalaText("tuningeditor.scala.text", 227, 227, 227, 255);
const Brevo::Skin::Color TuningOverlay::RadialKnobBorder("tuningeditor.radial.knob.border", 227, 227, 227,
                                                         255);
const Brevo::Skin::Color TuningOverlay::RadialTonelabelText("tuningeditor.radial.tonelabel.text", 227, 227,
                                                            227, 255);
const Brevo::Skin::Color TuningOverlay::RadialTonelabelBorderPlayed(
    "tuningeditor.radial.tonelabel.border.played", 227, 227, 227, 255);
const Brevo::Skin::Color TuningOverlay::IntervalNotelabelForegroundHover(
    "tuningeditor.interval.notelabel.foreground.hover", 227, 227, 227, 255);
const Brevo::Skin::Color TuningOverlay::KeyboardKeyPressed("tuningeditor.keyboard.key.pressed", 255, 147, 0,
                                                           255);
const Brevo::Skin::Color TuningOverlay::RadialKnobFill("tuningeditor.radial.knob.fill", 53, 21, 0, 255);
const Brevo::Skin::Color TuningOverlay::IntervalTextHover("tuningeditor.interval.text.hover", 53, 21, 0, 255);
const Brevo::Skin::Color TuningOverlay::KeyboardKeyBlack("tuningeditor.keyboard.key.black", 36, 36, 36, 255);
const Brevo::Skin::Color TuningOverlay::IntervalHeatmapNegativeFar(
    "tuningeditor.interval.heatmap.negative.far", 130, 130, 255, 255);
const Brevo::Skin::Color TuningOverlay::RadialKnobFillHover("tuningeditor.radial.knob.fill.hover", 144, 64, 0,
                                                            255);
const Brevo::Skin::Color TuningOverlay::ScalaCents("tuningeditor.scala.cents", 163, 163, 255, 255);
const Brevo::Skin::Color TuningOverlay::ScalaRatio("tuningeditor.scala.ratio", 163, 255, 163, 255);
const Brevo::Skin::Color TuningOverlay::IntervalSkipped("tuningeditor.interval.skipped", 170, 170, 170, 255);
const Brevo::Skin::Color TuningOverlay::IntervalHeatmapNegativeNear(
    "tuningeditor.interval.heatmap.negative.near", 230, 230, 255, 255);
const Brevo::Skin::Color TuningOverlay::IntervalHeatmapPositiveFar(
    "tuningeditor.interval.heatmap.positive.far", 255, 255, 0, 255);
const Brevo::Skin::Color TuningOverlay::IntervalHeatmapPositiveNear(
    "tuningeditor.interval.heatmap.positive.near", 255, 255, 200, 255);
const Brevo::Skin::Color ModList::Text("modlist.text", 255, 255, 255, 255);
const Brevo::Skin::Color ModList::Border("modlist.border", 151, 151, 151, 255);
const Brevo::Skin::Color ModList::TextDimmed("modlist.text.dimmed", 151, 151, 151, 255);
const Brevo::Skin::Color ModList::Arrows("modlist.arrows", 227, 227, 227, 255);
}  // namespace Colors

namespace Fonts {
const Brevo::Skin::FontDesc System::Display("fonts.system.display", 9, 0, 0);
const Brevo::Skin::FontDesc Widgets::NumberField("fonts.widgets.numberfield", System::Display, 10);
const Brevo::Skin::FontDesc Widgets::EffectLabel("fonts.widgets.effectlabel", System::Display, 10);
const Brevo::Skin::FontDesc Widgets::TabButtonFont("fonts.widgets.tabbutton", System::Display, 10);
const Brevo::Skin::FontDesc Widgets::ModButtonFont("fonts.widgets.modbutton", 8, 1, 0);
const Brevo::Skin::FontDesc Widgets::SelfDrawSwitchFont("fonts.widgets.multiswitch", 8, 1, 0);
const Brevo::Skin::FontDesc PatchStore::Label("fonts.patchstore.label", 11, 0, 0);
const Brevo::Skin::FontDesc PatchStore::TextEntry("fonts.patchstore.textentry", 11, 0, 0);
const Brevo::Skin::FontDesc LuaEditor::Code("fonts.luaeditor.code", 9, 0, 1);
const Brevo::Skin::FontDesc Waveshaper::Preview::Title("fonts.waveshaper.preview.title", 9, 1, 0);
const Brevo::Skin::FontDesc Waveshaper::Preview::DriveAmount("fonts.waveshaper.preview.driveamount", 9, 0, 0);
const Brevo::Skin::FontDesc Waveshaper::Preview::DriveLabel("fonts.waveshaper.preview.drivelabel", 7, 0, 0);
}  // namespace Fonts

namespace Brevo::Skin {
FontDesc FontDesc::uninitializedParent{FontDesc::SentinelTag{}};

namespace {
using P = Component::Properties;

const char* const switchBackgroundDoc = "Base image of the switch";
const char* const accessibleAsButtonsDoc =
    "Is the accessible display buttons (true) or radio buttons (false, def)";
const char* const fontSizeDoc = "Font size in points, integer only";
const char* const fontStyleDoc = "Valid values: normal, bold, italic, underline, strikethrough";
const char* const textAlignDoc = "Valid values: left, center, right";
const char* const colorFormatsDoc = "Valid color formats are #RRGGBB, #RRGGBBAA, and named colors";
}  // namespace

namespace Components {
Component None = Component("NONE").withAlias("None").withAlias("none");
Component MultiSwitch =
    Component("CHSwitch2")
        .withAlias("MultiSwitch")
        .withProperty(P::ROWS, {"rows"}, "Number of rows in the switch")
        .withProperty(P::COLUMNS, {"cols", "columns"}, "Number of columns in the switch")
        .withProperty(P::FRAMES, {"frames"},
                      "Number of frames in the graphical asset for the switch (based on rows and columns)")
        .withProperty(
            P::FRAME_OFFSET, {"frame_offset"},
            "Used in case when a graphical asset for the switch has multiple variations to reach to, "
            "valid values are from 0 to 'frames'")
        .withProperty(P::BACKGROUND, {"image", "bg_resource", "bg_id"}, switchBackgroundDoc)
        .withProperty(P::DRAGGABLE, {"draggable"},
                      "Is the switch draggable as a slider via mouse/touch or not. Valid values: true, false")
        .withProperty(
            P::MOUSEWHEELABLE, {"mousewheelable"},
            "Is the switch mousewheelable as a slider via mouse/touch or not. Valid values: true, false")
        .withProperty(P::ACCESSIBLE_AS_BUTTONS, {"accessible_as_buttons"}, accessibleAsButtonsDoc)
        .withProperty(P::HOVER_IMAGE, {"hover_image"},
                      "Hover image of the switch - required if you set the base image and want feedback on "
                      "mouse hover")
        .withProperty(P::HOVER_ON_IMAGE, {"hover_on_image"},
                      "Hover image of the switch used when mouse hovers over the currently selected value on "
                      "the switch");
Component Slider =
    Component("CBrevoSlider")
        .withAlias("Slider")
        .withProperty(P::SLIDER_TRAY, {"slider_tray", "handle_tray"},
                      "Background image of the slider, contains the slider tray/groove only")
        .withProperty(P::HANDLE_IMAGE, {"handle_image"}, "Slider handle image")
        .withProperty(P::HANDLE_HOVER_IMAGE, {"handle_hover_image"},
                      "Hovered slider handle image - required if you want feedback on mouse hover")
        .withProperty(P::HANDLE_TEMPOSYNC_IMAGE, {"handle_temposync_image"},
                      "Slider handle image when parameter is tempo-synced")
        .withProperty(P::HANDLE_TEMPOSYNC_HOVER_IMAGE, {"handle_temposync_hover_image"},
                      "Hovered slider handle image when parameter is tempo-synced - required if you want "
                      "feedback on mouse hover")
        .withProperty(P::FONT_SIZE, {"font_size"}, fontSizeDoc)
        .withProperty(P::FONT_FAMILY, {"font_family"}, "Font family ttf from skin")
        .withProperty(P::FONT_STYLE, {"font_style"}, fontStyleDoc)
        .withProperty(P::TEXT_ALIGN, {"text_align"}, textAlignDoc)
        .withProperty(P::TEXT_HOFFSET, {"text_hoffset"},
                      "Horizontal offset of parameter name label, integer only")
        .withProperty(P::TEXT_VOFFSET, {"text_voffset"},
                      "Vertical offset of parameter name label, integer only")
        .withProperty(P::HIDE_SLIDER_LABEL, {"hide_slider_label"}, "Hides the parameter name label");
Component Switch =
    Component("CSwitchControl")
        .withAlias("Switch")
        .withProperty(P::BACKGROUND, {"image", "bg_resource", "bg_id"}, switchBackgroundDoc)
        .withProperty(P::ACCESSIBLE_AS_BUTTONS, {"accessible_as_buttons"}, accessibleAsButtonsDoc);
Component FilterSelector =
    Component("FilterSelector")
        .withProperty(
            P::BACKGROUND, {"image"},
            "Base image of the filter type menu itself; it is offset by the glyph if glyph is active")
        .withProperty(P::HOVER_IMAGE, {"hover_image"},
                      "Hover image of the filter type menu - required if you set the base image and want "
                      "feedback on mouse hover")
        .withProperty(P::GLYPH_IMAGE, {"glyph_image"}, "Resource name of the glyph (filter type icons) image")
        .withProperty(P::GLYPH_HOVER_IMAGE, {"glyph_hover_image"},
                      "Resource name of the glyph (filter type icons) image that shows on mouse hover")
        .withProperty(P::GLYPH_ACTIVE, {"glyph_active"},
                      "Show or hide the filter type icons glyph. Valid values: true, false")
        .withProperty(P::GLYPH_PLACEMENT, {"glyph_placement"}, "Valid values: above, below, left, right")
        .withProperty(P::GLYPH_W, {"glyph_w"}, "Width of one glyph frame in pixels")
        .withProperty(P::GLYPH_H, {"glyph_h"}, "Height of one glyph frame in pixels");
Component LFODisplay = Component("CLFOGui").withAlias("LFODisplay");
Component OscMenu = Component("COSCMenu")
                        .withAlias("OscMenu")
                        .withProperty(P::FONT_SIZE, {"font_size"}, fontSizeDoc)
                        .withProperty(P::FONT_STYLE, {"font_style"}, fontStyleDoc)
                        .withProperty(P::TEXT_ALIGN, {"text_align"}, textAlignDoc)
                        .withProperty(P::TEXT_ALL_CAPS, {"text_allcaps"},
                                      "Makes the oscillator menu text all caps. Valid values: true, false")
                        .withProperty(P::TEXT_HOFFSET, {"text_hoffset"},
                                      "Horizontal offset of oscillator menu text label, integer only")
                        .withProperty(P::TEXT_VOFFSET, {"text_voffset"},
                                      "Vertical offset of oscillator menu text label, integer only");
Component FxMenu = Component("CFXMenu").withAlias("FxMenu");
Component NumberField =
    Component("CNumberField")
        .withAlias("NumberField")
        .withProperty(P::BACKGROUND, {"image", "bg_resource", "bg_id"}, "Base image of the numberfield")
        .withProperty(P::NUMBERFIELD_CONTROLMODE, {"numberfield_controlmode"},
                      "Control mode of the numberfield. Refer to the list of ctrl_mode constants in "
                      "BrevoParamConfig")
        .withProperty(P::TEXT_COLOR, {"text_color"}, colorFormatsDoc)
        .withProperty(P::TEXT_HOVER_COLOR, {"text_color.hover"}, colorFormatsDoc);
Component VuMeter = Component("CVuMeter").withAlias("VuMeter");
Component Custom = Component("--CUSTOM--");
Component Group = Component("--GROUP--");
Component Label =
    Component("Internal Label")
        .withProperty(P::TEXT, {"text"}, "Arbitrary text to be displayed on the label.")
        .withProperty(P::CONTROL_TEXT, {"control_text"},
                      "Text tied to a particular Brevo QZ parameter. Use skin component connector name as a "
                      "value. Overrules arbitrary text set with 'text' property")
        .withProperty(P::TEXT_ALIGN, {"text_align"}, textAlignDoc)
        .withProperty(P::FONT_SIZE, {"font_size"}, fontSizeDoc)
        .withProperty(P::FONT_STYLE, {"font_style"}, fontStyleDoc)
        .withProperty(P::TEXT_COLOR, {"color", "text_color"}, colorFormatsDoc)
        .withProperty(P::BACKGROUND_COLOR, {"bg_color"},
                      "Background color of the label. Valid color formats are #RRGGBB, #RRGGBBAA, or named "
                      "colors")
        .withProperty(
            P::FRAME_COLOR, {"frame_color"},
            "Color of the label frame/border. Valid color formats are #RRGGBB, #RRGGBBAA, and named "
            "colors")
        .withProperty(P::IMAGE, {"image"},
                      "Resource name of the image to be displayed by the label. Overrides background and "
                      "frame/border colors");
Component WaveShaperSelector = Component("WaveShaperSelector");
}  // namespace Components

using C = Connector;
namespace K = Components;

namespace Global {
Connector active_scene =
    C("global.active_scene", 7, 12, 40, 42, K::MultiSwitch).withHSwitch2Properties(113, 2, 2, 1);
Connector scene_mode =
    C("global.scene_mode", 54, 12, 40, 42, K::MultiSwitch).withHSwitch2Properties(114, 4, 4, 1);
Connector fx_disable = C("global.fx_disable", 0, 0);
Connector fx_bypass =
    C("global.fx_bypass", 607, 12, 135, 27, K::MultiSwitch).withHSwitch2Properties(144, 4, 1, 4);
Connector character =
    C("global.character", 607, 42, 135, 12, K::MultiSwitch).withHSwitch2Properties(161, 3, 1, 3);
Connector master_volume = C("global.volume", 760, 29);
Connector fx1_return = C("global.fx1_return", 763, 141);
Connector fx2_return = C("global.fx2_return", 763, 162);
Connector fx3_return = C("global.fx3_return", 763, 141);
Connector fx4_return = C("global.fx4_return", 763, 162);
}  // namespace Global

namespace Scene {
Connector polylimit = C("scene.polylimit", 100, 41, 43, 14, K::NumberField)
                          .withProperty(P::BACKGROUND, 174)
                          .withProperty(P::NUMBERFIELD_CONTROLMODE, 1)
                          .withProperty(P::TEXT_COLOR, "scene.split_poly.text")
                          .withProperty(P::TEXT_HOVER_COLOR, "scene.split_poly.text.hover");
Connector splitpoint = C("scene.splitpoint", 100, 11, 43, 14, K::NumberField)
                           .withProperty(P::BACKGROUND, 174)
                           .withProperty(P::TEXT_COLOR, "scene.split_poly.text")
                           .withProperty(P::TEXT_HOVER_COLOR, "scene.split_poly.text.hover");
Connector pbrange_dn = C("scene.pbrange_dn", 159, 110, 30, 13, K::NumberField)
                           .withProperty(P::NUMBERFIELD_CONTROLMODE, 2)
                           .withProperty(P::BACKGROUND, 175)
                           .withProperty(P::TEXT_COLOR, "scene.pbrange.text")
                           .withProperty(P::TEXT_HOVER_COLOR, "scene.pbrange.text.hover");
Connector pbrange_up = C("scene.pbrange_up", 187, 110, 30, 13, K::NumberField)
                           .withProperty(P::NUMBERFIELD_CONTROLMODE, 2)
                           .withProperty(P::BACKGROUND, 175)
                           .withProperty(P::TEXT_COLOR, "scene.pbrange.text")
                           .withProperty(P::TEXT_HOVER_COLOR, "scene.pbrange.text.hover");
Connector playmode =
    C("scene.playmode", 239, 87, 50, 47, K::MultiSwitch).withHSwitch2Properties(123, 6, 6, 1);
Connector drift = C("scene.drift", 156, 141).withStyle(0x10001);
Connector noise_color = C("scene.noise_color", 156, 162).withStyle(0x10001);
Connector fmrouting =
    C("scene.fmrouting", 309, 83, 134, 52, K::MultiSwitch).withHSwitch2Properties(151, 4, 1, 4);
Connector fmdepth = C("scene.fmdepth", 306, 152).withStyle(0x10001);
Connector octave = C("scene.octave", 202, 194, 96, 18, K::MultiSwitch).withHSwitch2Properties(118, 7, 1, 7);
Connector pitch = C("scene.pitch", 156, 212).withStyle(0x1);
Connector portatime = C("scene.portamento", 156, 234).withStyle(0x1);
Connector keytrack_root = C("scene.keytrack_root", 311, 266, 43, 14, K::NumberField)
                              .withProperty(P::BACKGROUND, 176)
                              .withProperty(P::NUMBERFIELD_CONTROLMODE, 3)
                              .withProperty(P::TEXT_COLOR, "scene.keytrackroot.text")
                              .withProperty(P::TEXT_HOVER_COLOR, "scene.keytrackroot.text.hover");
Connector scene_output_panel = C("scene.output.panel", 606, 78, K::Group).withStyle(0x2);
Connector volume = C("scene.volume", 0, 0).inParent("scene.output.panel").withStyle(0x10001);
Connector pan = C("scene.pan", 0, 21).inParent("scene.output.panel").withStyle(0x10001);
Connector width = C("scene.width", 0, 42).inParent("scene.output.panel").withStyle(0x10001);
Connector send_fx_1 =
    C("scene.send_fx_1", 0, 63).inParent("scene.output.panel").withStyle(0x10001).asStackedGroupLeader();
Connector send_fx_2 =
    C("scene.send_fx_2", 0, 84).inParent("scene.output.panel").withStyle(0x10001).asStackedGroupLeader();
Connector send_fx_3 =
    C("scene.send_fx_3", 0, 63).inParent("scene.output.panel").withStyle(0x10001).inStackedGroup(send_fx_1);
Connector send_fx_4 =
    C("scene.send_fx_4", 0, 84).inParent("scene.output.panel").withStyle(0x10001).inStackedGroup(send_fx_2);
Connector vel_sensitivity = C("scene.velocity_sensitivity", 699, 301).withStyle(0x10002);
Connector gain = C("scene.gain", 719, 301).withStyle(0x10002);
}  // namespace Scene

namespace Osc {
Connector osc_select =
    C("osc.select", 66, 69, 75, 13, K::MultiSwitch, C::OSC_SELECT).withHSwitch2Properties(122, 3, 1, 3);
Connector osc_display = C("osc.display", 4, 81, 141, 99, K::Custom, C::OSC_DISPLAY);
Connector keytrack = C("osc.keytrack", 3, 181, 47, 10, K::Switch).withProperty(P::BACKGROUND, 125);
Connector retrigger = C("osc.retrigger", 51, 181, 47, 10, K::Switch).withProperty(P::BACKGROUND, 126);
Connector octave = C("osc.octave", 0, 194, 96, 18, K::MultiSwitch).withHSwitch2Properties(117, 7, 1, 7);
Connector osc_type = C("osc.type", 96, 194, 49, 18, K::OscMenu)
                         .withProperty(P::FONT_SIZE, 8)
                         .withProperty(P::FONT_STYLE, "bold")
                         .withProperty(P::TEXT_ALL_CAPS, "true")
                         .withProperty(P::TEXT_ALIGN, "center")
                         .withProperty(P::TEXT_HOFFSET, -2)
                         .withProperty(P::TEXT_VOFFSET, -1);
Connector osc_param_panel = C("osc.param.panel", 6, 212, K::Group);
Connector pitch = C("osc.pitch", 0, 0).inParent("osc.param.panel").withStyle(0x1);
Connector param_1 = C("osc.param_1", 0, 22).inParent("osc.param.panel").withStyle(0x1);
Connector param_2 = C("osc.param_2", 0, 44).inParent("osc.param.panel").withStyle(0x1);
Connector param_3 = C("osc.param_3", 0, 66).inParent("osc.param.panel").withStyle(0x1);
Connector param_4 = C("osc.param_4", 0, 88).inParent("osc.param.panel").withStyle(0x1);
Connector param_5 = C("osc.param_5", 0, 110).inParent("osc.param.panel").withStyle(0x1);
Connector param_6 = C("osc.param_6", 0, 132).inParent("osc.param.panel").withStyle(0x1);
Connector param_7 = C("osc.param_7", 0, 154).inParent("osc.param.panel").withStyle(0x1);
}  // namespace Osc

namespace Mixer {
Connector mixer_panel = C("mixer.panel", 154, 263, K::Group);
Connector mute_o1 = C("mixer.mute_o1", 1, 0).inParent("mixer.panel").asMixerMute();
Connector mute_o2 = C("mixer.mute_o2", 21, 0).inParent("mixer.panel").asMixerMute();
Connector mute_o3 = C("mixer.mute_o3", 41, 0).inParent("mixer.panel").asMixerMute();
Connector mute_ring12 = C("mixer.mute_ring12", 61, 0).inParent("mixer.panel").asMixerMute();
Connector mute_ring23 = C("mixer.mute_ring23", 81, 0).inParent("mixer.panel").asMixerMute();
Connector mute_noise = C("mixer.mute_noise", 101, 0).inParent("mixer.panel").asMixerMute();
Connector solo_o1 = C("mixer.solo_o1", 1, 11).inParent("mixer.panel").asMixerSolo();
Connector solo_o2 = C("mixer.solo_o2", 21, 11).inParent("mixer.panel").asMixerSolo();
Connector solo_o3 = C("mixer.solo_o3", 41, 11).inParent("mixer.panel").asMixerSolo();
Connector solo_ring12 = C("mixer.solo_ring12", 61, 11).inParent("mixer.panel").asMixerSolo();
Connector solo_ring23 = C("mixer.solo_ring23", 81, 11).inParent("mixer.panel").asMixerSolo();
Connector solo_noise = C("mixer.solo_noise", 101, 11).inParent("mixer.panel").asMixerSolo();
Connector route_o1 = C("mixer.route_o1", 1, 22).inParent("mixer.panel").asMixerRoute();
Connector route_o2 = C("mixer.route_o2", 21, 22).inParent("mixer.panel").asMixerRoute();
Connector route_o3 = C("mixer.route_o3", 41, 22).inParent("mixer.panel").asMixerRoute();
Connector route_ring12 = C("mixer.route_ring12", 61, 22).inParent("mixer.panel").asMixerRoute();
Connector route_ring23 = C("mixer.route_ring23", 81, 22).inParent("mixer.panel").asMixerRoute();
Connector route_noise = C("mixer.route_noise", 101, 22).inParent("mixer.panel").asMixerRoute();
Connector level_o1 = C("mixer.level_o1", 0, 38).inParent("mixer.panel").withStyle(0x10002);
Connector level_o2 = C("mixer.level_o2", 20, 38).inParent("mixer.panel").withStyle(0x10002);
Connector level_o3 = C("mixer.level_o3", 40, 38).inParent("mixer.panel").withStyle(0x10002);
Connector level_ring12 = C("mixer.level_ring12", 60, 38).inParent("mixer.panel").withStyle(0x10002);
Connector level_ring23 = C("mixer.level_ring23", 80, 38).inParent("mixer.panel").withStyle(0x10002);
Connector level_noise = C("mixer.level_noise", 100, 38).inParent("mixer.panel").withStyle(0x10002);
Connector level_prefiltergain =
    C("mixer.level_prefiltergain", 120, 38).inParent("mixer.panel").withStyle(0x10002);
}  // namespace Mixer

namespace Filter {
Connector config = C("filter.config", 455, 83, 134, 52, K::MultiSwitch).withHSwitch2Properties(112, 8, 1, 8);
Connector feedback = C("filter.feedback", 457, 152).withStyle(0x10001);
Connector type_1 = C("filter.type_1", 305, 191, 124, 21, K::FilterSelector);
Connector subtype_1 = C("filter.subtype_1", 432, 194, 12, 18, K::Switch).withProperty(P::BACKGROUND, 160);
Connector cutoff_1 = C("filter.cutoff_1", 306, 212).withStyle(0x1);
Connector resonance_1 = C("filter.resonance_1", 306, 234).withStyle(0x1);
Connector balance = C("filter.balance", 456, 224).withStyle(0x1);
Connector type_2 = C("filter.type_2", 605, 191, 124, 21, K::FilterSelector);
Connector subtype_2 = C("filter.subtype_2", 732, 194, 12, 18, K::Switch).withProperty(P::BACKGROUND, 160);
Connector cutoff_2 = C("filter.cutoff_2", 600, 212).withStyle(0x1);
Connector resonance_2 = C("filter.resonance_2", 600, 234).withStyle(0x1);
Connector f2_offset_mode =
    C("filter.f2_offset_mode", 734, 217, 12, 18, K::Switch).withProperty(P::BACKGROUND, 121);
Connector f2_link_resonance =
    C("filter.f2_link_resonance", 734, 239, 12, 18, K::Switch).withProperty(P::BACKGROUND, 140);
Connector keytrack_1 = C("filter.keytrack_1", 309, 301).withStyle(0x10002);
Connector keytrack_2 = C("filter.keytrack_2", 329, 301).withStyle(0x10002);
Connector envmod_1 = C("filter.envmod_1", 549, 301).withStyle(0x10002);
Connector envmod_2 = C("filter.envmod_2", 569, 301).withStyle(0x10002);
Connector waveshaper_drive = C("filter.waveshaper_drive", 421, 301).withStyle(0x10002);
Connector waveshaper_type =
    C("filter.waveshaper_type", 386, 310, 34, 47, K::WaveShaperSelector).withHSwitch2Properties(120, 6, 6, 1);
Connector waveshaper_jog = C("filter.waveshaper_prevnext", 387, 359, C::WAVESHAPER_PREVNEXT).asJogPlusMinus();
Connector waveshaper_analyze =
    C("filter.waveshaper_preview", 408, 375, 11, 11, K::Switch, C::WAVESHAPER_PREVIEW)
        .withProperty(P::BACKGROUND, 184);
Connector filter_analyze = C("filter.filter_preview", 519, 197, 11, 11, K::Switch, C::FILTER_PREVIEW)
                               .withProperty(P::BACKGROUND, 191);
Connector highpass = C("filter.highpass", 353, 301).withStyle(0x10002);
}  // namespace Filter

// The two envelopes share one layout inside their own group.
#define BREVO_ENVELOPE_CONNECTORS(prefix, groupX)                                                    \
    Connector prefix##_panel = C(#prefix ".panel", groupX, 267, K::Group);                           \
    Connector mode = C(#prefix ".mode", 93, 0, 34, 18, K::MultiSwitch)                               \
                         .inParent(#prefix ".panel")                                                 \
                         .withHSwitch2Properties(162, 2, 2, 1);                                      \
    Connector attack_shape = C(#prefix ".attack_shape", 4, 0, 20, 18, K::MultiSwitch)                \
                                 .inParent(#prefix ".panel")                                         \
                                 .withHSwitch2Properties(145, 3, 1, 3);                              \
    Connector decay_shape = C(#prefix ".decay_shape", 24, 0, 20, 18, K::MultiSwitch)                 \
                                .inParent(#prefix ".panel")                                          \
                                .withHSwitch2Properties(145, 3, 1, 3)                                \
                                .withProperty(P::FRAME_OFFSET, 3);                                   \
    Connector release_shape = C(#prefix ".release_shape", 65, 0, 20, 18, K::MultiSwitch)             \
                                  .inParent(#prefix ".panel")                                        \
                                  .withHSwitch2Properties(145, 3, 1, 3)                              \
                                  .withProperty(P::FRAME_OFFSET, 6);                                 \
    Connector attack = C(#prefix ".attack", 0, 34).inParent(#prefix ".panel").withStyle(0x10002);    \
    Connector decay = C(#prefix ".decay", 20, 34).inParent(#prefix ".panel").withStyle(0x10002);     \
    Connector sustain = C(#prefix ".sustain", 40, 34).inParent(#prefix ".panel").withStyle(0x10002); \
    Connector release = C(#prefix ".release", 60, 34).inParent(#prefix ".panel").withStyle(0x10002);

namespace FEG {
BREVO_ENVELOPE_CONNECTORS(feg, 459)
}
namespace AEG {
BREVO_ENVELOPE_CONNECTORS(aeg, 609)
}
#undef BREVO_ENVELOPE_CONNECTORS

namespace FX {
Connector fx_selector = C("fx.selector", 760, 74, 139, 57, K::Custom, C::FX_SELECTOR);
Connector fx_type = C("fx.type", 765, 194, 133, 18, K::FxMenu);
Connector fx_preset = C("fx.preset.name", 766, 212, 95, 12, K::Custom, C::FX_PRESET_NAME);
Connector fx_jog = C("fx.preset.prevnext", 864, 212, C::FX_PRESET_PREVNEXT).asJogPlusMinus();
Connector fx_param_panel = C("fx.param.panel", 763, 224, K::Group);
Connector param_1 = C("fx.param_1", 0, 0).inParent("fx.param.panel");
Connector param_2 = C("fx.param_2", 0, 20).inParent("fx.param.panel");
Connector param_3 = C("fx.param_3", 0, 40).inParent("fx.param.panel");
Connector param_4 = C("fx.param_4", 0, 60).inParent("fx.param.panel");
Connector param_5 = C("fx.param_5", 0, 80).inParent("fx.param.panel");
Connector param_6 = C("fx.param_6", 0, 100).inParent("fx.param.panel");
Connector param_7 = C("fx.param_7", 0, 120).inParent("fx.param.panel");
Connector param_8 = C("fx.param_8", 0, 140).inParent("fx.param.panel");
Connector param_9 = C("fx.param_9", 0, 160).inParent("fx.param.panel");
Connector param_10 = C("fx.param_10", 0, 180).inParent("fx.param.panel");
Connector param_11 = C("fx.param_11", 0, 200).inParent("fx.param.panel");
Connector param_12 = C("fx.param_12", 0, 220).inParent("fx.param.panel");
}  // namespace FX

namespace LFO {
Connector lfo_title_label = C("lfo.title", 6, 498, 11, 71, K::Custom, C::LFO_TITLE);
Connector lfo_presets = C("lfo.presets", 6, 484, 13, 11, K::Switch, C::LFO_PRESETS)
                            .withProperty(P::BACKGROUND, 178)
                            .withProperty(P::ACCESSIBLE_AS_BUTTONS, 1);
Connector lfo_main_panel = C("lfo.main.panel", 28, 478, K::Group);
Connector rate = C("lfo.rate", 0, 0).inParent("lfo.main.panel").withStyle(0x1);
Connector phase = C("lfo.phase", 0, 21).inParent("lfo.main.panel").withStyle(0x1);
Connector deform = C("lfo.deform", 0, 42).inParent("lfo.main.panel").withStyle(0x1);
Connector amplitude = C("lfo.amplitude", 0, 63).inParent("lfo.main.panel").withStyle(0x1);
Connector trigger_mode =
    C("lfo.trigger_mode", 172, 484, 51, 39, K::MultiSwitch).withHSwitch2Properties(146, 3, 3, 1);
Connector unipolar = C("lfo.unipolar", 172, 546, 51, 14, K::Switch).withProperty(P::BACKGROUND, 152);
Connector shape = C("lfo.shape", 235, 480, 359, 84, K::LFODisplay);
Connector mseg_editor = C("lfo.mseg_editor", 597, 484, 11, 11, K::Switch, C::LFO_MSEG_EDITOR)
                            .withProperty(P::BACKGROUND, 177)
                            .withProperty(P::ACCESSIBLE_AS_BUTTONS, 1);
Connector lfo_eg_panel = C("lfo.envelope.panel", 616, 493, K::Group);
Connector delay = C("lfo.delay", 0, 0).inParent("lfo.envelope.panel");
Connector attack = C("lfo.attack", 20, 0).inParent("lfo.envelope.panel");
Connector hold = C("lfo.hold", 40, 0).inParent("lfo.envelope.panel");
Connector decay = C("lfo.decay", 60, 0).inParent("lfo.envelope.panel");
Connector sustain = C("lfo.sustain", 80, 0).inParent("lfo.envelope.panel");
Connector release = C("lfo.release", 100, 0).inParent("lfo.envelope.panel");
}  // namespace LFO

namespace OtherControls {
Connector brevo_menu = C("controls.brevo_menu", 848, 550, 50, 15, K::MultiSwitch, C::MAIN_MENU)
                           .withProperty(P::BACKGROUND, 164)
                           .withProperty(P::MOUSEWHEELABLE, 0)
                           .withProperty(P::DRAGGABLE, 0);
Connector patch_browser = C("controls.patch_browser", 157, 12, 390, 28, K::Custom, C::PATCH_BROWSER);
Connector patch_category_jog =
    C("controls.category.prevnext", 157, 42, C::CATEGORY_PREVNEXT).asJogPlusMinus();
Connector patch_jog = C("controls.patch.prevnext", 246, 42, C::PATCH_PREVNEXT).asJogPlusMinus();
Connector action_undo = C("controls.action.undo", 433, 42, 16, 12, K::Switch, C::ACTION_UNDO)
                            .withProperty(P::BACKGROUND, 189)
                            .withProperty(P::ACCESSIBLE_AS_BUTTONS, 1);
Connector action_redo = C("controls.action.redo", 448, 42, 16, 12, K::Switch, C::ACTION_REDO)
                            .withProperty(P::BACKGROUND, 190)
                            .withProperty(P::ACCESSIBLE_AS_BUTTONS, 1);
Connector patch_save = C("controls.patch.save", 510, 42, 37, 12, K::MultiSwitch, C::PATCH_SAVE)
                           .withHSwitch2Properties(148, 1, 1, 1)
                           .withProperty(P::MOUSEWHEELABLE, 0)
                           .withProperty(P::DRAGGABLE, 0)
                           .withProperty(P::ACCESSIBLE_AS_BUTTONS, 1);
Connector status_panel = C("controls.status.panel", 562, 12, K::Group);
Connector status_mpe = C("controls.status.mpe", 0, 0, 31, 12, K::Switch, C::STATUS_MPE)
                           .inParent("controls.status.panel")
                           .withProperty(P::BACKGROUND, 171);
Connector status_tune = C("controls.status.tune", 0, 15, 31, 12, K::Switch, C::STATUS_TUNE)
                            .inParent("controls.status.panel")
                            .withProperty(P::BACKGROUND, 173);
Connector status_zoom = C("controls.status.zoom", 0, 30, 31, 12, K::Switch, C::STATUS_ZOOM)
                            .inParent("controls.status.panel")
                            .withProperty(P::BACKGROUND, 172);
Connector vu_meter = C("controls.vu_meter", 767, 15, 123, 13, K::VuMeter, C::VU_METER);
Connector mseg_editor = C("msegeditor.window", 0, 58, 750, 365, K::Custom, C::MSEG_EDITOR_WINDOW);
Connector formula_editor = C("formulaeditor.window", 0, 58, 750, 365, K::Custom, C::FORMULA_EDITOR_WINDOW);
Connector tuning_editor = C("tuningeditor.window", 0, 58, 750, 511, K::Custom, C::TUNING_EDITOR_WINDOW);
Connector mod_list = C("modlist.window", 148, 58, 602, 511, K::Custom, C::MODLIST_WINDOW);
Connector filter_analysis =
    C("filter.filter_analysis.window", 300, 263, 450, 212, K::Custom, C::FILTER_ANALYSIS_WINDOW);
Connector oscilloscope = C("oscilloscope.window", 0, 58, 750, 365, K::Custom, C::OSCILLOSCOPE_WINDOW);
Connector ws_analysis =
    C("filter.waveshaper_analysis.window", 450, 237, 300, 160, K::Custom, C::WAVESHAPER_ANALYSIS_WINDOW);
Connector save_patch_dialog =
    C("controls.patch.save.window", 157, 57, 390, 300, K::Custom, C::PATCH_SAVE_WINDOW);
Connector modulation_panel = C("controls.modulation.panel", 3, 402, K::Custom);
}  // namespace OtherControls

// The lookup lives beside the catalogue so that any user of it also links the catalogue in.
Connector Connector::connectorByID(const std::string& id) {
    guaranteeMap();
    Connector res;
    auto it = idmap->find(id);
    if (it != idmap->end()) res.payload = it->second;
    return res;
}

}  // namespace Brevo::Skin
