// The window's layout table, from form_controls.def; a library of its own, so that a program
// can read the form's rows without linking the window (the start-up benchmark's plain form).
#include "form_layout.h"

namespace window {

namespace {

using Kind = ControlKind;

// The rows of form_controls.def, in its order.
constexpr ControlRow kLayout[] = {
#define FORM_PICTURE(name, in, place, spoken)                                                      \
    { #name, -1, Kind::PictureBox, #in, { FORM_ITEMS place }, "", {}, spoken },
#define FORM_FRAME(name, in, place, text)                                                          \
    { #name, -1, Kind::Frame, #in, { FORM_ITEMS place }, text, {}, "" },
#define FORM_CAPTION(index, in, place, text)                                                       \
    { "lblMisc", index, Kind::Label, #in, { FORM_ITEMS place }, text, {}, "" },
#define FORM_LABEL(name, in, place, text)                                                          \
    { #name, -1, Kind::Label, #in, { FORM_ITEMS place }, text, {}, "" },
#define FORM_BAR(name, in, place, bar, spoken, handler, unit, readout, caption, setting)           \
    { #name, -1, Kind::ScrollBar, #in, { FORM_ITEMS place }, "", { FORM_ITEMS bar }, spoken },
#define FORM_OPTION(name, in, place, text, handler, caption)                                       \
    { #name, -1, Kind::Option, #in, { FORM_ITEMS place }, text, {}, "" },
#define FORM_BUTTON(name, in, place, text, handler)                                                \
    { #name, -1, Kind::Button, #in, { FORM_ITEMS place }, text, {}, "" },
#include "form_controls.def"
};

} // namespace

QRect TwipsToPixels(const TwipsRect &place)
{
    return { place.left / kTwipsPerPixel, place.top / kTwipsPerPixel, place.width / kTwipsPerPixel,
             place.height / kTwipsPerPixel };
}

std::span<const ControlRow> FormLayout()
{
    return kLayout;
}

} // namespace window
