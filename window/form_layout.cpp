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

#include <cstring>

namespace window {

namespace {

using Kind = ControlKind;

// clang-format off
constexpr ControlRow kLayout[] = {
    // name, index, kind, parent, place in twips { left, top, width, height }, caption,
    // bar { min, max, small change, large change, value }, spoken name
    { "picDisplay",     -1, Kind::PictureBox, "frmMain", {  120,  120, 3810, 3810 }, "",                                {},                       "Plan of the listener and the sound source" },
    { "Frame1",         -1, Kind::Frame,      "frmMain", { 4080,  120, 3810, 3735 }, "Sound Source Options",            {},                       "" },
    { "lblMisc",         0, Kind::Label,      "Frame1",  {  120,  240,  450,  195 }, "Angle:",                          {},                       "" },
    { "scrlAngle",      -1, Kind::ScrollBar,  "Frame1",  {  120,  480, 2775,  135 }, "",                                { 0, 360, 3, 18, 0 },     "Angle" },
    { "lblMisc",         1, Kind::Label,      "Frame1",  {  120,  720,  675,  195 }, "Distance:",                       {},                       "" },
    { "scrlDistance",   -1, Kind::ScrollBar,  "Frame1",  {  120,  960, 2775,  135 }, "",                                { 1, 10, 1, 2, 3 },       "Distance" },
    { "lblAngle",       -1, Kind::Label,      "Frame1",  { 3000,  420,  450,  195 }, "0 deg.",                          {},                       "" },
    { "lblDistance",    -1, Kind::Label,      "Frame1",  { 3000,  900,  300,  195 }, "3 m.",                            {},                       "" },
    { "lblMisc",         2, Kind::Label,      "Frame1",  {  120, 1200, 1290,  195 }, "3D Sound Quality:",               {},                       "" },
    { "optLow",         -1, Kind::Option,     "Frame1",  {  480, 1440, 2535,  255 }, "Low Quality (CPU calculated)",    {},                       "" },
    { "optMedium",      -1, Kind::Option,     "Frame1",  {  480, 1680, 2895,  195 }, "Medium Quality (Hardware + CPU)", {},                       "" },
    { "optHigh",        -1, Kind::Option,     "Frame1",  {  480, 1920, 2775,  255 }, "High Quality (Hardware)",         {},                       "" },
    { "cmdLoad",        -1, Kind::Button,     "frmMain", { 4080, 4080, 1215,  375 }, "&Initialise",                     {},                       "" },
    { "cmdBegin",       -1, Kind::Button,     "frmMain", { 5400, 4080, 1215,  375 }, "&Begin Play",                     {},                       "" },
    { "cmdEnd",         -1, Kind::Button,     "frmMain", { 6720, 4080, 1215,  375 }, "&Stop Play",                      {},                       "" },
    { "Frame2",         -1, Kind::Frame,      "frmMain", {  120, 3960, 3735, 2295 }, "Listener Options",                {},                       "" },
    { "scrlRolloff",    -1, Kind::ScrollBar,  "Frame2",  {  120, 1440, 2775,  135 }, "",                                { 0, 10, 1, 1, 1 },       "Rolloff Factor" },
    { "scrlDoppler",    -1, Kind::ScrollBar,  "Frame2",  {  120,  960, 2775,  135 }, "",                                { 0, 10, 1, 1, 1 },       "Doppler Factor" },
    { "scrlVolume",     -1, Kind::ScrollBar,  "Frame2",  {  120,  480, 2775,  135 }, "",                                { -5000, 0, 10, 250, 0 }, "Playback Volume" },
    { "lblRolloff",     -1, Kind::Label,      "Frame2",  { 3000, 1380,  165,  195 }, "1x",                              {},                       "" },
    { "lblMisc",         5, Kind::Label,      "Frame2",  {  120, 1200,  990,  195 }, "Rolloff Factor:",                 {},                       "" },
    { "lblVolume",      -1, Kind::Label,      "Frame2",  { 3000,  420,  390,  195 }, "100%",                            {},                       "" },
    { "lblDoppler",     -1, Kind::Label,      "Frame2",  { 3000,  900,  165,  195 }, "1x",                              {},                       "" },
    { "lblMisc",         4, Kind::Label,      "Frame2",  {  120,  720, 1095,  195 }, "Doppler Factor:",                 {},                       "" },
    { "lblMisc",         3, Kind::Label,      "Frame2",  {  120,  240, 1275,  195 }, "Playback Volume:",                {},                       "" },
    { "lblMisc",         6, Kind::Label,      "Frame1",  {  120, 2280, 1110,  195 }, "Sound Velocity:",                 {},                       "" },
    { "scrlVelocity_x", -1, Kind::ScrollBar,  "Frame1",  {  120, 2520, 2655,  135 }, "",                                { 1, 100, 1, 10, 1 },     "Sound Velocity X" },
    { "scrlVelocity_y", -1, Kind::ScrollBar,  "Frame1",  {  120, 2760, 2655,  135 }, "",                                { 1, 100, 1, 10, 1 },     "Sound Velocity Y" },
    { "scrlVelocity_z", -1, Kind::ScrollBar,  "Frame1",  {  120, 3000, 2655,  135 }, "",                                { 1, 100, 1, 10, 1 },     "Sound Velocity Z" },
    { "lblVelX",        -1, Kind::Label,      "Frame1",  { 2880, 2460,  690,  195 }, "X: 0.1m/s",                       {},                       "" },
    { "lblVelY",        -1, Kind::Label,      "Frame1",  { 2880, 2700,  690,  195 }, "Y: 0.1m/s",                       {},                       "" },
    { "lblVelZ",        -1, Kind::Label,      "Frame1",  { 2880, 2940,  780,  195 }, "Z: 0.1m/s",                       {},                       "" },
};
// clang-format on

template<typename Widget> Widget *Place(Widget *widget, const ControlRow &row)
{
    widget->setObjectName(QLatin1String(row.name));
    widget->setGeometry(TwipsToPixels(row.place));
    return widget;
}

QWidget *MakeScrollBar(QWidget *parent, const ControlRow &row)
{
    auto *bar = Place(new ScrollBar(parent), row);
    bar->setRange(row.bar.min, row.bar.max);
    bar->setSingleStep(row.bar.smallChange);
    bar->setPageStep(row.bar.largeChange);
    bar->setValue(row.bar.value);
    return bar;
}

QWidget *MakeButton(QWidget *parent, const ControlRow &row)
{
    auto *button = Place(new QPushButton(QLatin1String(row.caption), parent), row);
    // Neither Enter nor Escape presses a button of this window.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QWidget *MakeLabel(QWidget *parent, const ControlRow &row, std::vector<DesignBox> &boxes)
{
    auto *label = Place(new QLabel(QLatin1String(row.caption), parent), row);
    if (row.index >= 0)
        label->setProperty("index", row.index);
    boxes.push_back({ label, label->size(), true, label->text(), Qt::AlignLeft });
    return label;
}

QWidget *MakeOption(QWidget *parent, const ControlRow &row, std::vector<DesignBox> &boxes)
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

QWidget *MakePictureBox(QWidget *parent, const ControlRow &row)
{
    return Place(new view::PictureBox(parent), row);
}

QSize TextSize(const QFont &font, const DesignBox &design)
{
    return QFontMetrics(font, design.widget)
            .boundingRect(QRect(0, 0, 2000, 2000), design.textFlags, design.text)
            .size();
}

/// Whether every caption fits its box with the window's font set to font, measured without
/// setting it: each control's hint is its text's size in that font plus what it adds around
/// the text, which no font changes.
bool TextsFit(const QFont &font, const std::vector<DesignBox> &boxes)
{
    for (const DesignBox &design : boxes) {
        // The font the control would inherit from the window.
        const QSize hint = TextSize(font.resolve(design.widget->font()), design) + design.around;
        if (hint.width() > design.box.width()
            || (design.checkHeight && hint.height() > design.box.height()))
            return false;
    }
    return true;
}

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

BuiltForm BuildForm(QWidget *window)
{
    BuiltForm form;
    for (const ControlRow &row : kLayout) {
        QWidget *parent = std::strcmp(row.parent, "frmMain") == 0 ? window
                                                                  : form.Get<QGroupBox>(row.parent);
        QWidget *made = nullptr;
        switch (row.kind) {
        case Kind::PictureBox:
            made = MakePictureBox(parent, row);
            break;
        case Kind::Frame:
            made = Place(new QGroupBox(QLatin1String(row.caption), parent), row);
            break;
        case Kind::Label:
            made = MakeLabel(parent, row, form.boxes_);
            break;
        case Kind::ScrollBar:
            made = MakeScrollBar(parent, row);
            break;
        case Kind::Option:
            made = MakeOption(parent, row, form.boxes_);
            break;
        case Kind::Button:
            made = MakeButton(parent, row);
            break;
        }
        if (*row.accessibleName)
            made->setAccessibleName(QLatin1String(row.accessibleName));
        form.controls_.push_back({ &row, made });
    }
    return form;
}

QWidget *BuiltForm::find(const char *name, int index) const
{
    for (const Built &built : controls_) {
        if (std::strcmp(built.row->name, name) == 0 && built.row->index == index)
            return built.widget;
    }
    return nullptr;
}

void BuiltForm::Missing(const char *name)
{
    qFatal("the form layout has no control %s of the class asked for", name);
}

std::vector<QWidget *> BuiltForm::TabStops() const
{
    std::vector<QWidget *> stops;
    for (const Built &built : controls_) {
        if (built.row->kind != Kind::Frame && built.row->kind != Kind::Label)
            stops.push_back(built.widget);
    }
    return stops;
}

void ChooseFont(QWidget *window, std::vector<DesignBox> &boxes)
{
    for (DesignBox &design : boxes)
        design.around = design.widget->sizeHint() - TextSize(design.widget->font(), design);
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
    window->setFont(font);
}

} // namespace window
