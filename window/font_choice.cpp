// Choosing the window's font from its captions, and fitting the captions to it.
#include "font_choice.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>

#include <algorithm>
#include <optional>

namespace window {

namespace {

QSize TextSize(const QFontMetrics &metrics, const DesignBox &design)
{
    return metrics.boundingRect(QRect(0, 0, 2000, 2000), design.textFlags, design.text).size();
}

/// The metrics of a font on a control's device; the last one made is kept, as the controls
/// share one font and one device: a font's metrics are made once, not once a control.
class MetricsCache
{
public:
    const QFontMetrics &Of(const QFont &font, const QWidget *widget)
    {
        const int dpi = widget->logicalDpiY();
        if (!metrics_ || font_ != font || dpi_ != dpi) {
            font_ = font;
            dpi_ = dpi;
            metrics_.emplace(font, widget);
        }
        return *metrics_;
    }

private:
    QFont font_;
    int dpi_ = 0;
    std::optional<QFontMetrics> metrics_;
};

/// Whether every caption fits its box with the window's font set to font, measured without
/// setting it: each control's hint is its text's size in that font plus what it adds around
/// the text, which no font changes. Each box's hint is kept in fitted as it is measured.
bool TextsFit(const QFont &font, std::vector<DesignBox> &boxes)
{
    MetricsCache metrics;
    for (DesignBox &design : boxes) {
        // The font the control would inherit from the window.
        const QFont inherited = font.resolve(design.widget->font());
        const QSize hint = TextSize(metrics.Of(inherited, design.widget), design) + design.around;
        if (hint.width() > design.box.width()
            || (design.checkHeight && hint.height() > design.box.height()))
            return false;
        design.fitted = hint;
    }
    return true;
}

/// Every label's and option button's box as the design gives it, in the order they were made;
/// an option lower than its round indicator grows evenly about its row first, so the indicator
/// is not cut: only its caption's width must fit the box.
std::vector<DesignBox> DesignBoxes(QWidget *window)
{
    std::vector<DesignBox> boxes;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            boxes.push_back({ label, label->size(), true, label->text(), Qt::AlignLeft });
        } else if (auto *option = qobject_cast<QRadioButton *>(widget)) {
            const QRect place = option->geometry();
            const int indicator = option->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight,
                                                               nullptr, option);
            if (place.height() < indicator) {
                const int grow = indicator - place.height();
                option->setGeometry(place.adjusted(0, -(grow / 2), 0, grow - grow / 2));
            }
            boxes.push_back({ option, place.size(), false, option->text(), Qt::TextShowMnemonic });
        }
    }
    return boxes;
}

} // namespace

void ChooseFont(QWidget *window, std::vector<DesignBox> &boxes)
{
    // What a control adds to its text depends on its class, its style and its font, not on the
    // text: it is measured on the first control of each and taken for the others.
    struct Around
    {
        const QMetaObject *kind;
        const QStyle *style;
        QFont font;
        QSize around;
    };
    std::vector<Around> measured;
    MetricsCache metrics;
    for (DesignBox &design : boxes) {
        const QWidget *widget = design.widget;
        const auto same = [widget](const Around &each) {
            return each.kind == widget->metaObject() && each.style == widget->style()
                    && each.font == widget->font();
        };
        auto known = std::find_if(measured.begin(), measured.end(), same);
        if (known == measured.end()) {
            const QSize around
                    = widget->sizeHint() - TextSize(metrics.Of(widget->font(), widget), design);
            known = measured.insert(
                    measured.end(),
                    { widget->metaObject(), widget->style(), widget->font(), around });
        }
        design.around = known->around;
    }
    // The layout was drawn for a small, narrow font: take the largest size of the desktop's
    // family, plain or condensed, whose captions fit their boxes; if none does, the smallest.
    QFont font = QApplication::font();
    for (int pixels = 12; pixels >= 9; --pixels) {
        for (const QFont::Stretch stretch : { QFont::Unstretched, QFont::Condensed }) {
            font.setPixelSize(pixels);
            font.setStretch(stretch);
            if (TextsFit(font, boxes)) {
                window->setFont(font);
                return;
            }
        }
    }
    // Measured in larger fonts: no hint is the control's own now.
    for (DesignBox &design : boxes)
        design.fitted = QSize();
    window->setFont(font);
}

void FitCaptions(QWidget *window)
{
    std::vector<DesignBox> boxes = DesignBoxes(window);
    ChooseFont(window, boxes);
    // A caption is plain text on one line with no frame or margin, so its size hint is its text's
    // size as the font choice measured it: taken from there rather than measured again.
    for (const DesignBox &design : boxes) {
        if (auto *label = qobject_cast<QLabel *>(design.widget)) {
            if (design.fitted.isValid())
                label->resize(design.fitted);
            else
                label->adjustSize();
        }
    }
}

} // namespace window
