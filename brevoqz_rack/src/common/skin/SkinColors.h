#pragma once

#include "Skin.h"

// Named colours of the skin, registered under their names in Brevo::Skin::colMap.
namespace Colors
{
namespace About
{
extern const Brevo::Skin::Color PageText;
extern const Brevo::Skin::Color PageColumnText;
extern const Brevo::Skin::Color PageLink;
extern const Brevo::Skin::Color PageHoverLink;
} // namespace About
namespace Dialog
{
extern const Brevo::Skin::Color ButtonText;
extern const Brevo::Skin::Color ButtonHoverText;
extern const Brevo::Skin::Color CheckboxBorder;
extern const Brevo::Skin::Color CheckboxTick;
extern const Brevo::Skin::Color TextfieldText;
extern const Brevo::Skin::Color LabelText;
extern const Brevo::Skin::Color TitlebarText;
extern const Brevo::Skin::Color CheckboxBackground;
extern const Brevo::Skin::Color TextfieldBackground;
extern const Brevo::Skin::Color Border;
extern const Brevo::Skin::Color TitlebarBackground;
extern const Brevo::Skin::Color ButtonBorder;
extern const Brevo::Skin::Color ButtonPressedBorder;
extern const Brevo::Skin::Color ButtonBackground;
extern const Brevo::Skin::Color Background;
extern const Brevo::Skin::Color ButtonHoverBorder;
extern const Brevo::Skin::Color ButtonPressedText;
extern const Brevo::Skin::Color ButtonHoverBackground;
extern const Brevo::Skin::Color ButtonPressedBackground;
extern const Brevo::Skin::Color TextfieldBorder;
extern const Brevo::Skin::Color TextfieldCaret;
extern const Brevo::Skin::Color LabelTextError;
extern const Brevo::Skin::Color TextfieldFocus;
} // namespace Dialog
namespace Effect
{
extern const Brevo::Skin::Color LabelPresetname;
extern const Brevo::Skin::Color MenuText;
extern const Brevo::Skin::Color MenuTextHover;
extern const Brevo::Skin::Color GridBorder;
extern const Brevo::Skin::Color GridSceneBorder;
extern const Brevo::Skin::Color GridSceneText;
extern const Brevo::Skin::Color GridSceneBorderHover;
extern const Brevo::Skin::Color GridSceneTextHover;
extern const Brevo::Skin::Color GridUnselectedBorder;
extern const Brevo::Skin::Color GridUnselectedBorderHover;
extern const Brevo::Skin::Color GridSelectedBorder;
extern const Brevo::Skin::Color GridSelectedBorderHover;
extern const Brevo::Skin::Color GridBypassedBorder;
extern const Brevo::Skin::Color GridBypassedBorderHover;
extern const Brevo::Skin::Color GridBypassedSelectedBorder;
extern const Brevo::Skin::Color GridBypassedSelectedBorderHover;
extern const Brevo::Skin::Color GridSceneBackground;
extern const Brevo::Skin::Color GridUnselectedText;
extern const Brevo::Skin::Color GridUnselectedTextHover;
extern const Brevo::Skin::Color GridSelectedBackground;
extern const Brevo::Skin::Color GridBypassedSelectedText;
extern const Brevo::Skin::Color GridUnselectedBackground;
extern const Brevo::Skin::Color GridBypassedText;
extern const Brevo::Skin::Color GridBypassedTextHover;
extern const Brevo::Skin::Color GridBypassedSelectedTextHover;
extern const Brevo::Skin::Color GridSceneBackgroundHover;
extern const Brevo::Skin::Color GridUnselectedBackgroundHover;
extern const Brevo::Skin::Color GridSelectedBackgroundHover;
extern const Brevo::Skin::Color GridSelectedText;
extern const Brevo::Skin::Color GridSelectedTextHover;
extern const Brevo::Skin::Color GridBypassedBackground;
extern const Brevo::Skin::Color GridBypassedSelectedBackground;
extern const Brevo::Skin::Color GridBypassedBackgroundHover;
extern const Brevo::Skin::Color GridBypassedSelectedBackgroundHover;
extern const Brevo::Skin::Color LabelText;
extern const Brevo::Skin::Color LabelSeparator;
} // namespace Effect
namespace FormulaEditor
{
extern const Brevo::Skin::Color Text;
extern const Brevo::Skin::Color LinenumberText;
extern const Brevo::Skin::Color DebuggerText;
extern const Brevo::Skin::Color LuaComment;
extern const Brevo::Skin::Color LinenumberBackground;
extern const Brevo::Skin::Color DebuggerRowPrimary;
extern const Brevo::Skin::Color Highlight;
extern const Brevo::Skin::Color LuaBracket;
extern const Brevo::Skin::Color LuaInterpunction;
extern const Brevo::Skin::Color DebuggerTextSubscriptions;
extern const Brevo::Skin::Color LuaError;
extern const Brevo::Skin::Color LuaIdentifier;
extern const Brevo::Skin::Color LuaKeyword;
extern const Brevo::Skin::Color LuaString;
extern const Brevo::Skin::Color DebuggerRowSecondary;
extern const Brevo::Skin::Color LuaNumber;
extern const Brevo::Skin::Color Background;
} // namespace FormulaEditor
namespace InfoWindow
{
extern const Brevo::Skin::Color Border;
extern const Brevo::Skin::Color Text;
extern const Brevo::Skin::Color TextModulationNegative;
extern const Brevo::Skin::Color TextModulationPositive;
extern const Brevo::Skin::Color TextModulationValueNegative;
extern const Brevo::Skin::Color TextModulationValuePositive;
extern const Brevo::Skin::Color Background;
} // namespace InfoWindow
namespace LFO
{
extern const Brevo::Skin::Color TypeUnselectedText;
extern const Brevo::Skin::Color TypeSelectedText;
extern const Brevo::Skin::Color StepseqButtonArrow;
extern const Brevo::Skin::Color StepseqButtonArrowHover;
extern const Brevo::Skin::Color StepseqPopupBorder;
extern const Brevo::Skin::Color StepseqPopupText;
extern const Brevo::Skin::Color WaveformWave;
extern const Brevo::Skin::Color WaveformRulerText;
extern const Brevo::Skin::Color WaveformRulerTicks;
extern const Brevo::Skin::Color StepseqWave;
extern const Brevo::Skin::Color StepseqPopupBackground;
extern const Brevo::Skin::Color StepseqButtonBorder;
extern const Brevo::Skin::Color StepseqBackground;
extern const Brevo::Skin::Color WaveformBackground;
extern const Brevo::Skin::Color StepseqButtonBackground;
extern const Brevo::Skin::Color StepseqLoopMarkers;
extern const Brevo::Skin::Color StepseqStepFill;
extern const Brevo::Skin::Color WaveformWaveDeactivated;
extern const Brevo::Skin::Color WaveformWaveGhosted;
extern const Brevo::Skin::Color WaveformBounds;
extern const Brevo::Skin::Color WaveformCenter;
extern const Brevo::Skin::Color WaveformRulerTicksExtended;
extern const Brevo::Skin::Color StepseqButtonHover;
extern const Brevo::Skin::Color StepseqColumnShadow;
extern const Brevo::Skin::Color StepseqEnvelope;
extern const Brevo::Skin::Color StepseqStepFillOutside;
extern const Brevo::Skin::Color WaveformEnvelope;
extern const Brevo::Skin::Color WaveformRulerTicksSmall;
extern const Brevo::Skin::Color TitleText;
extern const Brevo::Skin::Color StepseqStepFillDeactivated;
extern const Brevo::Skin::Color StepseqTriggerClick;
extern const Brevo::Skin::Color StepseqLoopStepSecondary;
extern const Brevo::Skin::Color StepseqLoopStepPrimary;
extern const Brevo::Skin::Color WaveformDots;
extern const Brevo::Skin::Color StepseqLoopOutsideStepSecondary;
extern const Brevo::Skin::Color StepseqDragLine;
extern const Brevo::Skin::Color StepseqLoopOutsideStepPrimary;
extern const Brevo::Skin::Color TypeSelectedBackground;
} // namespace LFO
namespace Menu
{
extern const Brevo::Skin::Color Name;
extern const Brevo::Skin::Color Value;
extern const Brevo::Skin::Color NameDeactivated;
extern const Brevo::Skin::Color ValueDeactivated;
extern const Brevo::Skin::Color NameHover;
extern const Brevo::Skin::Color ValueHover;
} // namespace Menu
namespace FilterMenu
{
extern const Brevo::Skin::Color ValueHover;
extern const Brevo::Skin::Color Value;
} // namespace FilterMenu
namespace PopupMenu
{
extern const Brevo::Skin::Color Text;
extern const Brevo::Skin::Color TextHeader;
extern const Brevo::Skin::Color BackgroundHighlight;
extern const Brevo::Skin::Color Background;
extern const Brevo::Skin::Color TextHighlight;
} // namespace PopupMenu
namespace ModButton
{
extern const Brevo::Skin::Color MacroSliderCurrentvalue;
extern const Brevo::Skin::Color UnusedFill;
extern const Brevo::Skin::Color UsedFill;
extern const Brevo::Skin::Color SelectedText;
extern const Brevo::Skin::Color MacroSliderBorder;
extern const Brevo::Skin::Color UnusedText;
extern const Brevo::Skin::Color SelectedFrame;
extern const Brevo::Skin::Color ArmedTextUsedmodHover;
extern const Brevo::Skin::Color MacroSliderFill;
extern const Brevo::Skin::Color UnusedFrameHover;
extern const Brevo::Skin::Color UnusedTextHover;
extern const Brevo::Skin::Color SelectedUsedFrame;
extern const Brevo::Skin::Color SelectedUsedText;
extern const Brevo::Skin::Color ArmedFrame;
extern const Brevo::Skin::Color ArmedText;
extern const Brevo::Skin::Color UsedFrameHover;
extern const Brevo::Skin::Color UsedTextHover;
extern const Brevo::Skin::Color SelectedFrameHover;
extern const Brevo::Skin::Color SelectedTextHover;
extern const Brevo::Skin::Color UsedTextUsedmodHover;
extern const Brevo::Skin::Color SelectedTextUsedmodHover;
extern const Brevo::Skin::Color SelectedUsedTextUsedmodHover;
extern const Brevo::Skin::Color UnusedFrame;
extern const Brevo::Skin::Color MacroSliderBackground;
extern const Brevo::Skin::Color SelectedFill;
extern const Brevo::Skin::Color SelectedUsedFill;
extern const Brevo::Skin::Color UsedFrame;
extern const Brevo::Skin::Color UsedText;
extern const Brevo::Skin::Color SelectedUsedFrameHover;
extern const Brevo::Skin::Color SelectedUsedTextHover;
extern const Brevo::Skin::Color ArmedFrameHover;
extern const Brevo::Skin::Color ArmedTextHover;
extern const Brevo::Skin::Color ArmedFill;
} // namespace ModButton
namespace MSEGEditor
{
extern const Brevo::Skin::Color PanelText;
extern const Brevo::Skin::Color NumberfieldText;
extern const Brevo::Skin::Color NumberfieldTextHover;
extern const Brevo::Skin::Color Curve;
extern const Brevo::Skin::Color CurveHighlight;
extern const Brevo::Skin::Color Panel;
extern const Brevo::Skin::Color LoopRegionFill;
extern const Brevo::Skin::Color AxisText;
extern const Brevo::Skin::Color Background;
extern const Brevo::Skin::Color CurveDeformed;
extern const Brevo::Skin::Color FillGradientStart;
extern const Brevo::Skin::Color AxisLine;
extern const Brevo::Skin::Color GridPrimary;
extern const Brevo::Skin::Color AxisTextSecondary;
extern const Brevo::Skin::Color FillGradientEnd;
extern const Brevo::Skin::Color LoopRegionBorder;
extern const Brevo::Skin::Color LoopMarker;
extern const Brevo::Skin::Color GridSecondaryVertical;
extern const Brevo::Skin::Color GridSecondaryHorizontal;
extern const Brevo::Skin::Color LoopRegionAxis;
} // namespace MSEGEditor
namespace NumberField
{
extern const Brevo::Skin::Color Text;
extern const Brevo::Skin::Color TextHover;
} // namespace NumberField
namespace Osc
{
extern const Brevo::Skin::Color WavenameText;
extern const Brevo::Skin::Color WaveformAnimated;
extern const Brevo::Skin::Color WavenameTextHover;
extern const Brevo::Skin::Color TypeTextHover;
extern const Brevo::Skin::Color Waveform;
extern const Brevo::Skin::Color Waveform3dCurrent;
extern const Brevo::Skin::Color WavenameBackground;
extern const Brevo::Skin::Color WavenameBackgroundHover;
extern const Brevo::Skin::Color WavenameFrame;
extern const Brevo::Skin::Color WavenameFrameHover;
extern const Brevo::Skin::Color WaveformDots;
extern const Brevo::Skin::Color Waveform3dGradientStart;
extern const Brevo::Skin::Color Waveform3dGradientEnd;
extern const Brevo::Skin::Color LineBounds;
extern const Brevo::Skin::Color LineCenter;
extern const Brevo::Skin::Color Waveform3dFillGradientStart;
extern const Brevo::Skin::Color Waveform3dFillGradientEnd;
extern const Brevo::Skin::Color TypeText;
} // namespace Osc
namespace Waveshaper
{
extern const Brevo::Skin::Color Text;
extern const Brevo::Skin::Color TextHover;
extern const Brevo::Skin::Color WaveformHover;
extern const Brevo::Skin::Color PreviewBorder;
extern const Brevo::Skin::Color PreviewText;
extern const Brevo::Skin::Color Waveform;
extern const Brevo::Skin::Color WaveformDots;
extern const Brevo::Skin::Color PreviewBackground;
} // namespace Waveshaper
namespace Editor
{
extern const Brevo::Skin::Color OverlayBackground;
} // namespace Editor
namespace PatchBrowser
{
extern const Brevo::Skin::Color Text;
extern const Brevo::Skin::Color TypeaheadText;
extern const Brevo::Skin::Color TypeaheadSubtext;
extern const Brevo::Skin::Color TypeaheadBackground;
extern const Brevo::Skin::Color TooltipBorder;
extern const Brevo::Skin::Color TooltipText;
extern const Brevo::Skin::Color TooltipBackground;
extern const Brevo::Skin::Color TextHover;
extern const Brevo::Skin::Color TypeaheadTextHighlight;
extern const Brevo::Skin::Color TypeaheadSubtextHighlight;
extern const Brevo::Skin::Color TypeaheadBorder;
extern const Brevo::Skin::Color TypeaheadSeparator;
extern const Brevo::Skin::Color TypeaheadBackgroundHighlight;
} // namespace PatchBrowser
namespace Scene
{
extern const Brevo::Skin::Color SplitPolyText;
extern const Brevo::Skin::Color SplitPolyTextHover;
extern const Brevo::Skin::Color KeytrackrootText;
extern const Brevo::Skin::Color KeytrackrootTextHover;
extern const Brevo::Skin::Color PbrangeTextHover;
extern const Brevo::Skin::Color PbrangeText;
} // namespace Scene
namespace Slider
{
extern const Brevo::Skin::Color DarkLabel;
extern const Brevo::Skin::Color LightLabel;
extern const Brevo::Skin::Color ModulationPositive;
extern const Brevo::Skin::Color ModulationNegative;
} // namespace Slider
namespace VuMeter
{
extern const Brevo::Skin::Color Unavailabletext;
extern const Brevo::Skin::Color Background;
extern const Brevo::Skin::Color Border;
} // namespace VuMeter
namespace VirtualKeyboard
{
extern const Brevo::Skin::Color Text;
extern const Brevo::Skin::Color KeyBlack;
extern const Brevo::Skin::Color OctaveArrow;
extern const Brevo::Skin::Color WheelBackground;
extern const Brevo::Skin::Color KeyWhite;
extern const Brevo::Skin::Color WheelBorder;
extern const Brevo::Skin::Color OctaveBackground;
extern const Brevo::Skin::Color WheelValue;
extern const Brevo::Skin::Color KeyPressed;
extern const Brevo::Skin::Color KeySeparator;
extern const Brevo::Skin::Color KeyMouseOver;
extern const Brevo::Skin::Color Shadow;
} // namespace VirtualKeyboard
namespace TabBar
{
extern const Brevo::Skin::Color Text;
extern const Brevo::Skin::Color TextHover;
extern const Brevo::Skin::Color InactiveBackground;
extern const Brevo::Skin::Color ActiveBackground;
extern const Brevo::Skin::Color Border;
} // namespace TabBar
namespace MultiSwitch
{
extern const Brevo::Skin::Color Text;
extern const Brevo::Skin::Color OnText;
extern const Brevo::Skin::Color HoverText;
extern const Brevo::Skin::Color Border;
extern const Brevo::Skin::Color Separator;
extern const Brevo::Skin::Color TextDeactivated;
extern const Brevo::Skin::Color Background;
extern const Brevo::Skin::Color HoveronBorder;
extern const Brevo::Skin::Color UnpressedHighlight;
extern const Brevo::Skin::Color HoveronText;
extern const Brevo::Skin::Color HoverFill;
extern const Brevo::Skin::Color HoveronFill;
extern const Brevo::Skin::Color OnFill;
} // namespace MultiSwitch
namespace TuningOverlay
{
extern const Brevo::Skin::Color KeyboardSeparator;
extern const Brevo::Skin::Color KeyboardTextPressed;
extern const Brevo::Skin::Color KeyboardText;
extern const Brevo::Skin::Color RadialKnobThumb;
extern const Brevo::Skin::Color IntervalNotelabelForegroundHoverPlayed;
extern const Brevo::Skin::Color IntervalHeatmapZero;
extern const Brevo::Skin::Color KeyboardKeyWhite;
extern const Brevo::Skin::Color ScalaComment;
extern const Brevo::Skin::Color RadialTonelabel;
extern const Brevo::Skin::Color RadialTonelabelBorder;
extern const Brevo::Skin::Color IntervalNotelabelBackground;
extern const Brevo::Skin::Color ScalaPlayed;
extern const Brevo::Skin::Color RadialKnobPlayed;
extern const Brevo::Skin::Color RadialTonelabelPlayed;
extern const Brevo::Skin::Color RadialTonelabelBackgroundPlayed;
extern const Brevo::Skin::Color IntervalNotelabelBackgroundPlayed;
extern const Brevo::Skin::Color RadialBackground;
extern const Brevo::Skin::Color RadialTonelabelBackground;
extern const Brevo::Skin::Color RadialTonelabelTextPlayed;
extern const Brevo::Skin::Color IntervalBackground;
extern const Brevo::Skin::Color IntervalNotelabelForeground;
extern const Brevo::Skin::Color IntervalNotelabelForegroundPlayed;
extern const Brevo::Skin::Color IntervalText;
extern const Brevo::Skin::Color ScalaBorder;
extern const Brevo::Skin::Color ScalaText;
extern const Brevo::Skin::Color RadialKnobBorder;
extern const Brevo::Skin::Color RadialTonelabelText;
extern const Brevo::Skin::Color RadialTonelabelBorderPlayed;
extern const Brevo::Skin::Color IntervalNotelabelForegroundHover;
extern const Brevo::Skin::Color KeyboardKeyPressed;
extern const Brevo::Skin::Color RadialKnobFill;
extern const Brevo::Skin::Color IntervalTextHover;
extern const Brevo::Skin::Color KeyboardKeyBlack;
extern const Brevo::Skin::Color IntervalHeatmapNegativeFar;
extern const Brevo::Skin::Color RadialKnobFillHover;
extern const Brevo::Skin::Color ScalaCents;
extern const Brevo::Skin::Color ScalaRatio;
extern const Brevo::Skin::Color IntervalSkipped;
extern const Brevo::Skin::Color IntervalHeatmapNegativeNear;
extern const Brevo::Skin::Color IntervalHeatmapPositiveFar;
extern const Brevo::Skin::Color IntervalHeatmapPositiveNear;
namespace SCLKBM
{
extern const Brevo::Skin::Color Background;
namespace Editor
{
extern const Brevo::Skin::Color Background;
}
} // namespace SCLKBM
} // namespace TuningOverlay
namespace ModList
{
extern const Brevo::Skin::Color Text;
extern const Brevo::Skin::Color Border;
extern const Brevo::Skin::Color TextDimmed;
extern const Brevo::Skin::Color Arrows;
} // namespace ModList
} // namespace Colors
