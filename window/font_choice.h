// The window's font: the largest in which every caption fits the box the design gives it.
#pragma once

#include <QSize>
#include <QString>

#include <vector>

class QWidget;

namespace window {

/// A control whose text must fit the box the design gives it.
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

/// Sets the window's font: the largest size of the desktop's family, plain or condensed, in
/// which every caption fits its box. Each box's fitted is its control's size hint in that font,
/// as measured to choose it; when none fits (the smallest then), fitted stays invalid.
void ChooseFont(QWidget *window, std::vector<DesignBox> &boxes);

/// Fits the window's captions as designed: an option button lower than its round indicator
/// grows evenly about its row, the font is chosen for every label and option button of the
/// window, and each label's size follows its text from the place the design gives it.
void FitCaptions(QWidget *window);

} // namespace window
