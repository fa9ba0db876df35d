// The window's controls as designed, and their building in pixels.
#include "form_layout.h"

#include "picture_box.h"
#include "scroll_bar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <algorithm>
#include <array>
#include <optional>

namespace window {

namespace {

template<typename Widget> Widget *Place(Widget *widget, const ControlRow &row)
{
    widget->setObjectName(QLatin1String(row.name));
    widget->setGeometry(TwipsToPixels(row.place));
    if (*row.accessibleName)
        widget->setAccessibleName(QLatin1String(row.accessibleName));
    return widget;
}

QScrollBar *MakeScrollBar(QWidget *parent, const ControlRow &row)
{
    auto *bar = Place(new ScrollBar(parent), row);
    bar->setRange(row.bar.min, row.bar.max);
    bar->setSingleStep(row.bar.smallChange);
    bar->setPageStep(row.bar.largeChange);
    bar->setValue(row.bar.value);
    return bar;
}

QPushButton *MakeButton(QWidget *parent, const ControlRow &row)
{
    auto *button = Place(new QPushButton(QLatin1String(row.caption), parent), row);
    // Neither Enter nor Escape presses a button of this window.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLabel *MakeLabel(QWidget *parent, const ControlRow &row, std::vector<DesignBox> &boxes)
{
    auto *label = Place(new QLabel(QLatin1String(row.caption), parent), row);
    if (row.index >= 0)
        label->setProperty("index", row.index);
    boxes.push_back({ label, label->size(), true, label->text(), Qt::AlignLeft });
    return label;
}

QRadioButton *MakeOption(QWidget *parent, const ControlRow &row, std::vector<DesignBox> &boxes)
{
    auto *option = Place(new QRadioButton(QLatin1String(row.caption), parent), row);
    const QRect place = option->geometry();
    // An option the layout makes lower than its round indicator grows evenly about its row, so
    // the indicator is not cut; only the caption's width must fit the box.
    const int indicator
            = option->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, option);
    if (place.height() < indicator) {
        const int grow = indicator - place.height();
        option->setGeometry(place.adjusted(0, -(grow / 2), 0, grow - grow / 2));
    }
    boxes.push_back({ option, place.size(), false, option->text(), Qt::TextShowMnemonic });
    return option;
}

view::PictureBox *MakePictureBox(QWidget *parent, const ControlRow &row)
{
    return Place(new view::PictureBox(parent), row);
}

QGroupBox *MakeFrame(QWidget *parent, const ControlRow &row)
{
    return Place(new QGroupBox(QLatin1String(row.caption), parent), row);
}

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

} // namespace

BuiltForm BuildForm(QWidget *window, FormControls &form)
{
    BuiltForm built;
    // The lines are read in the rows' order: each control is made from its own row.
    const ControlRow *row = FormLayout().data();
    const auto stop = [&built](auto *control) {
        built.tabStops.push_back(control);
        return control;
    };
    // A control's container by its name: the window, or a frame on a line above.
    QWidget *const in_frmMain = window;
#define FORM_PICTURE(name, in, place, spoken) form.name = stop(MakePictureBox(in_##in, *row++));
#define FORM_FRAME(name, in, place, text)                                                          \
    [[maybe_unused]] QWidget *const in_##name = form.name = MakeFrame(in_##in, *row++);
#define FORM_CAPTION(index, in, place, text)                                                       \
    std::get<(index)>(form.lblMisc) = MakeLabel(in_##in, *row++, built.boxes);
#define FORM_LABEL(name, in, place, text) form.name = MakeLabel(in_##in, *row++, built.boxes);
#define FORM_BAR(name, in, place, bar, spoken, handler, unit, readout, caption, setting)           \
    form.name = stop(MakeScrollBar(in_##in, *row++));
#define FORM_OPTION(name, in, place, text, handler, caption)                                       \
    form.name = stop(MakeOption(in_##in, *row++, built.boxes));
#define FORM_BUTTON(name, in, place, text, handler) form.name = stop(MakeButton(in_##in, *row++));
#include "form_controls.def"
    return built;
}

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

} // namespace window
