// The view's colours, written out here so the tests check them against the exact values.
#pragma once

#include <QColor>

namespace {

const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kLightBlue(200, 200, 255);

} // namespace
