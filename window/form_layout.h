// The window's fixed layout: one row per control, designed in twips, and the building of it.
#pragma once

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

/// One control as designed. A label's size follows its text from its place; an option button
/// lower than its round indicator grows evenly about its row.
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
};

/// The controls built from the layout's rows, in the rows' order.
class BuiltForm
{
public:
    /// The control of the row named name (and index, for lblMisc); stops the program when the
    /// layout has no such control of that class, which only a wrong table can cause.
    template<typename Widget> Widget *Get(const char *name, int index = -1) const
    {
        return FoundAs<Widget>(find(name, index), name);
    }
    /// Sets member to that control.
    template<typename Widget> void Bind(Widget *&member, const char *name, int index = -1) const
    {
        member = Get<Widget>(name, index);
    }
    /// The controls that Tab stops at (all but frames and labels), in the layout's order.
    std::vector<QWidget *> TabStops() const;
    /// The controls whose captions must fit their boxes.
    std::vector<DesignBox> &Boxes() { return boxes_; }

private:
    friend BuiltForm BuildForm(QWidget *window);
    QWidget *find(const char *name, int index) const;
    template<typename Widget> static Widget *FoundAs(QWidget *found, const char *name)
    {
        auto *widget = qobject_cast<Widget *>(found);
        if (!widget)
            Missing(name);
        return widget;
    }
    [[noreturn]] static void Missing(const char *name);

    struct Built
    {
        const ControlRow *row;
        QWidget *widget;
    };
    std::vector<Built> controls_;
    std::vector<DesignBox> boxes_;
};

/// Builds every control of FormLayout() on window, in its order, at its design setting.
BuiltForm BuildForm(QWidget *window);

/// Sets the window's font: the largest size of the desktop's family, plain or condensed, in
/// which every caption fits its box.
void ChooseFont(QWidget *window, std::vector<DesignBox> &boxes);

} // namespace window
