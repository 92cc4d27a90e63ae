// The download and extraction speed graph's plot layer, drawn on ImDrawList: a shaded area under a line
// over the samples, a right-hand axis with round ticks, and the samples' unit in a strip of its own above
// the plot area, where the line never runs through it. The arithmetic
// (unit, divisor, tick step, limits, value to pixel) is in pure functions; DrawSpeedPlot only applies it,
// plotting the scaled samples against the labelled scale so the tick labels are true.
#pragma once

#include "imgui.h"

#include <cstddef>
#include <string>
#include <vector>

struct SpeedUnit
{
    float divisor = 1.0f;
    const char* label = "B/s";
};
// MB/s from 1048576 bytes per second up, KB/s from 1024, else B/s.
SpeedUnit ChooseSpeedUnit(float maxBytesPerSecond);

struct SpeedAxis
{
    double limit = 0.0;          // the axis runs 0..limit: 1.2 times the top value
    double step = 1.0;           // the tick step: 1, 2 or 5 times a power of ten, at least 1
    std::vector<double> ticks;   // 0, step, 2 * step ... up to limit (and a tenth of a step beyond)
};
// The axis for the largest scaled sample `top` (> 0).
SpeedAxis ComputeSpeedAxis(double top);

// The samples divided by the unit's divisor.
std::vector<float> ScaleSamples(const std::vector<float>& samples, const SpeedUnit& unit);

// Screen y of `value` on an axis 0..limit drawn from `bottom` (0) up to `top` (limit).
float ValueToPixelY(double value, double limit, float top, float bottom);
// Screen x of sample `index` of `count` spread from `left` (first) to `right` (last).
float IndexToPixelX(int index, int count, float left, float right);

// The tick label: the value with no decimals.
std::string SpeedTickLabel(double value);

// A tick's label, `top` its upper edge on screen.
struct SpeedTickLabelPlace
{
    std::size_t tick = 0;  // index into the ticks
    float top = 0.0f;
};
// Where the labels of the ticks at screen heights `tickYs` (bottom tick first) go on an axis drawn from
// `top` to `bottom`: each `labelHeight` high, centred on its tick but kept within top..bottom. Every tick
// is labelled where the labels do not overlap, else every second one from the bottom, or every third...
// (the other ticks keep their marks), so a short graph's labels stay readable.
std::vector<SpeedTickLabelPlace> PlaceSpeedTickLabels(const std::vector<float>& tickYs, float top, float bottom, float labelHeight);

struct SpeedPlotColors
{
    ImU32 line = IM_COL32(255, 204, 51, 255);
    ImU32 fill = IM_COL32(255, 204, 51, 64);
    ImU32 axis = IM_COL32(200, 200, 200, 255);
    ImU32 frame = IM_COL32(255, 255, 255, 40);
};

// The unit's label as the user reads it, by the unit's divisor (1, 1024, 1048576).
struct SpeedUnitLabels
{
    std::string bytes = "B/s";
    std::string kilo = "KB/s";
    std::string mega = "MB/s";

    const std::string& Of(const SpeedUnit& unit) const { return unit.divisor >= 1048576.0f ? mega : unit.divisor >= 1024.0f ? kilo : bytes; }
};

// Draws the graph of `samples` (bytes per second, oldest first) in the rectangle pos..pos+size of
// `drawList`. Nothing when there are fewer than two samples or the largest is not above 0.
void DrawSpeedPlot(ImDrawList* drawList, ImVec2 pos, ImVec2 size, const std::vector<float>& samples,
                   const SpeedPlotColors& colors = {}, const SpeedUnitLabels& labels = {});

// What DrawSpeedPlot lays out, for tests: the plot area (left of the tick labels, below the unit's
// strip), where the unit's label goes, and the unit.
struct SpeedPlotLayout
{
    bool drawn = false;
    ImVec2 plotMin, plotMax;
    ImVec2 unitPos;  // the unit label's top left corner, above plotMin.y by the label's height at least
    SpeedUnit unit;
    SpeedAxis axis;
    std::vector<float> values;  // the scaled samples
};
// `labelWidth`: the widest tick label; `unitHeight`: the unit label's height.
SpeedPlotLayout LayoutSpeedPlot(ImVec2 pos, ImVec2 size, const std::vector<float>& samples, float labelWidth,
                                float unitHeight);
