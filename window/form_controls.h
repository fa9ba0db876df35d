// frmMain's controls as typed members, one per line of form_controls.def.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace view {
class PictureBox;
}

namespace window {

/// The lblMisc caption read just before a control; names says whether it names the control.
struct CaptionRef
{
    int index;
    bool names;
};
/// The caption names the control and is read before it.
constexpr CaptionRef NamedBy(int index)
{
    return { index, true };
}
/// The caption heads a group whose controls name themselves.
constexpr CaptionRef Under(int index)
{
    return { index, false };
}

/// The static captions' indexes, in the lines' order.
inline constexpr int kCaptionIndexes[] = {
#define FORM_CAPTION(index, in, place, text) (index),
#include "form_controls.def"
};
/// How many static captions (lblMisc) the form has.
inline constexpr std::size_t kCaptionCount = std::size(kCaptionIndexes);

/// Whether the captions are lblMisc(0) to lblMisc(kCaptionCount - 1), each once.
consteval bool CaptionsNumbered()
{
    std::array<int, kCaptionCount> seen {};
    for (const int index : kCaptionIndexes) {
        if (index < 0 || static_cast<std::size_t>(index) >= kCaptionCount
            || seen.at(static_cast<std::size_t>(index))++ != 0)
            return false;
    }
    return true;
}
static_assert(CaptionsNumbered(), "the lblMisc captions are numbered from 0 up, each once");

/// Whether a caption a line names is one of the form's.
constexpr bool IsCaption(CaptionRef caption)
{
    return caption.index >= 0 && static_cast<std::size_t>(caption.index) < kCaptionCount;
}

/// The form's controls, made by BuildForm from their rows; frmMain holds them under the
/// design's names.
struct FormControls
{
#define FORM_PICTURE(name, in, place, spoken) view::PictureBox *name = nullptr;
#define FORM_FRAME(name, in, place, text) QGroupBox *name = nullptr;
#define FORM_LABEL(name, in, place, text) QLabel *name = nullptr;
#define FORM_BAR(name, in, place, bar, spoken, handler, unit, readout, caption, setting)           \
    QScrollBar *name = nullptr;
#define FORM_OPTION(name, in, place, text, handler, caption) QRadioButton *name = nullptr;
#define FORM_BUTTON(name, in, place, text, handler) QPushButton *name = nullptr;
#include "form_controls.def"
    /// The static captions, by their index.
    std::array<QLabel *, kCaptionCount> lblMisc {};
};

} // namespace window

/// The items of a parenthesised list of the description, such as a place.
#define FORM_ITEMS(...) __VA_ARGS__
