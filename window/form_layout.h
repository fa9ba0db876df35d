// The window's fixed layout: one row per control, designed in twips, and the building of it.
#pragma once

#include "form_controls.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <span>
#include <vector>

namespace window {

/// The layout is designed in twips, 15 to a pixel at 96 dots per inch.
constexpr int kTwipsPerPixel = 15;

/// A place and size in twips, relative to the container.
struct TwipsRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

QRect TwipsToPixels(const TwipsRect &place);

enum class ControlKind { PictureBox, Frame, Label, ScrollBar, Option, Button };

/// A scroll bar's design settings.
struct BarSettings
{
    int min = 0;
    int max = 0;
    int smallChange = 1;
    int largeChange = 1;
    int value = 0;
};

/// One control as designed, from its line of form_controls.def. A label's size follows its text
/// from its place; an option button lower than its round indicator grows evenly about its row.
struct ControlRow
{
    const char *name;
    int index; // the place of an lblMisc label in its group; -1 for the others
    ControlKind kind;
    const char *parent; // "frmMain" for the window itself, else a frame above in the table
    TwipsRect place;
    const char *caption;
    BarSettings bar; // scroll bars only
    const char *accessibleName; // empty where the control's caption or label names it
};

/// Every control of the window, in tab order.
std::span<const ControlRow> FormLayout();

/// A control whose text must fit the box the layout gives it.
struct DesignBox
{
    QWidget *widget;
    QSize box;
    bool checkHeight;
    QString text;
    int textFlags; // as the control lays out its text for its size hint
    QSize around {}; // what the control adds to its text: indicator, spacing, margins
    QSize fitted {}; // its size hint in the font chosen, once one fits; invalid otherwise
};

/// What building the form gives besides the controls themselves.
struct BuiltForm
{
    /// The controls that Tab stops at (all but frames and labels), in the layout's order.
    std::vector<QWidget *> tabStops;
    /// The controls whose captions must fit their boxes.
    std::vector<DesignBox> boxes;
};

/// Builds every control of FormLayout() on window, in its order, at its design setting, into
/// its member of form.
BuiltForm BuildForm(QWidget *window, FormControls &form);

/// Sets the window's font: the largest size of the desktop's family, plain or condensed, in
/// which every caption fits its box. Each box's fitted is its control's size hint in that font,
/// as measured to choose it; when none fits (the smallest then), fitted stays invalid.
void ChooseFont(QWidget *window, std::vector<DesignBox> &boxes);

} // namespace window
