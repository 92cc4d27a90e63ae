// The speed graph's plot layer (see speed_plot.h).
#include "ui/speed_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr float kLabelPadding = 5.0f;  // between the plot area, the tick labels and the unit
} // namespace

// Picks the largest unit whose divisor the peak reaches: 1500000 gives MB/s (the peak reads 1.43),
// 2048 gives KB/s, and anything below 1024 gives B/s, as do zero, negative and NaN peaks, since
// their comparisons fail.
SpeedUnit ChooseSpeedUnit(float maxBytesPerSecond)
{
    if (maxBytesPerSecond >= 1048576.0f)
        return SpeedUnit{1048576.0f, "MB/s"};
    if (maxBytesPerSecond >= 1024.0f)
        return SpeedUnit{1024.0f, "KB/s"};
    return SpeedUnit{1.0f, "B/s"};
}

// The limit is 1.2 times the top, and the step is the first of 1, 2, 5, 10, 20, 50… that reaches a
// fifth of it. For top 7.3: limit 8.76, target 1.752, step 2, ticks 0, 2, 4, 6, 8. The step never
// drops below 1, so a top under about 0.8 gets tick 0 only. A non-positive, NaN or infinite top
// returns the default axis.
SpeedAxis ComputeSpeedAxis(double top)
{
    SpeedAxis axis;
    if (!(top > 0.0) || !std::isfinite(top))
        return axis;
    axis.limit = top * 1.2;
    const double target = axis.limit / 5.0;
    double step = 1.0;
    while (target > step)
    {
        if (target <= 2.0 * step)
        {
            step *= 2.0;
            break;
        }
        if (target <= 5.0 * step)
        {
            step *= 5.0;
            break;
        }
        step *= 10.0;
    }
    axis.step = step;
    // The slack of a tenth of a step admits a top tick slightly past the limit, which also absorbs
    // rounding in the repeated additions.
    for (double tick = 0.0; tick <= axis.limit + 0.1 * step; tick += step)
        axis.ticks.push_back(tick);
    return axis;
}

std::vector<float> ScaleSamples(const std::vector<float>& samples, const SpeedUnit& unit)
{
    std::vector<float> scaled;
    scaled.reserve(samples.size());
    for (float sample : samples)
        scaled.push_back(sample / unit.divisor);
    return scaled;
}

// Maps 0 to `bottom` and `limit` to `top` linearly, since screen y grows downward. Value 4, limit
// 8, top 10, bottom 110 gives 60. A non-positive limit puts everything on the bottom.
float ValueToPixelY(double value, double limit, float top, float bottom)
{
    if (!(limit > 0.0))
        return bottom;
    return bottom - static_cast<float>(value / limit) * (bottom - top);
}

// Spreads samples evenly so the first sits at `left` and the last at `right`. With fewer than two
// samples there is no span, so the index maps to `left`.
float IndexToPixelX(int index, int count, float left, float right)
{
    if (count < 2)
        return left;
    return left + (right - left) * static_cast<float>(index) / static_cast<float>(count - 1);
}

std::string SpeedTickLabel(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.0f", value);
    return text;
}

// Tries labelling every tick, then every second, third…, always starting from the lowest, and
// returns the first stride whose labels do not overlap. Each label is centred on its tick and
// clamped inside [top, bottom − labelHeight]. Ticks 10 px apart with 16-px labels fail at stride 1
// and fit at stride 2. Returns empty when no stride fits or there are no ticks.
std::vector<SpeedTickLabelPlace> PlaceSpeedTickLabels(const std::vector<float>& tickYs, float top, float bottom, float labelHeight)
{
    for (std::size_t stride = 1; stride <= tickYs.size(); ++stride)
    {
        std::vector<SpeedTickLabelPlace> places;
        bool clear = true;
        for (std::size_t i = 0; i < tickYs.size() && clear; i += stride)
        {
            const float labelTop = std::max(top, std::min(tickYs[i] - labelHeight * 0.5f, bottom - labelHeight));
            // (the ticks rise: each label must end above the one below it)
            clear = places.empty() || labelTop + labelHeight <= places.back().top;
            places.push_back({i, labelTop});
        }
        if (clear)
            return places;
    }
    return {};
}

// Leaves `drawn` false for fewer than two samples, a non-positive peak, or a plot area with no
// width or height. On the right it reserves a column of `labelWidth` plus two paddings for the
// tick labels.
SpeedPlotLayout LayoutSpeedPlot(ImVec2 pos, ImVec2 size, const std::vector<float>& samples, float labelWidth,
                                float unitHeight)
{
    SpeedPlotLayout layout;
    if (samples.size() < 2)
        return layout;
    const float maxValue = *std::max_element(samples.begin(), samples.end());
    if (!(maxValue > 0.0f))
        return layout;
    layout.unit = ChooseSpeedUnit(maxValue);
    layout.values = ScaleSamples(samples, layout.unit);
    const float top = *std::max_element(layout.values.begin(), layout.values.end());
    if (!(top > 0.0f))
        return layout;
    layout.axis = ComputeSpeedAxis(top);
    // (the unit's strip above the plot: a line near the axis' top would run through a label inside it,
    // and in a short graph, a header image's height at the window's least size, it does)
    layout.unitPos = ImVec2(pos.x + 2.0f * kLabelPadding, pos.y + kLabelPadding);
    layout.plotMin = ImVec2(pos.x + kLabelPadding, layout.unitPos.y + unitHeight + kLabelPadding);
    layout.plotMax = ImVec2(pos.x + size.x - labelWidth - 2.0f * kLabelPadding, pos.y + size.y - kLabelPadding);
    layout.drawn = layout.plotMax.x > layout.plotMin.x && layout.plotMax.y > layout.plotMin.y;
    return layout;
}

void DrawSpeedPlot(ImDrawList* drawList, ImVec2 pos, ImVec2 size, const std::vector<float>& samples,
                   const SpeedPlotColors& colors, const SpeedUnitLabels& labels)
{
    if (!drawList || samples.size() < 2)
        return;
    // The label column holds the widest tick label.
    const float maxValue = *std::max_element(samples.begin(), samples.end());
    // The same unit and scaled top as LayoutSpeedPlot uses give the same ticks, so the measured
    // column fits the labels actually drawn.
    const SpeedUnit unit = ChooseSpeedUnit(maxValue);
    const SpeedAxis probe = ComputeSpeedAxis(maxValue / unit.divisor);
    float labelWidth = 0.0f;
    for (double tick : probe.ticks)
        labelWidth = std::max(labelWidth, ImGui::CalcTextSize(SpeedTickLabel(tick).c_str()).x);

    const std::string& unitLabel = labels.Of(unit);
    const SpeedPlotLayout layout = LayoutSpeedPlot(pos, size, samples, labelWidth, ImGui::CalcTextSize(unitLabel.c_str()).y);
    if (!layout.drawn)
        return;
    const ImVec2 a = layout.plotMin;
    const ImVec2 b = layout.plotMax;
    const double limit = layout.axis.limit;
    const int count = static_cast<int>(layout.values.size());

    drawList->AddRect(a, b, colors.frame);
    // Clipping keeps the 2-px stroke and the fill from spilling over the frame at the plot's
    // edges.
    drawList->PushClipRect(a, b, true);
    // Shaded area: one quad per segment down to the zero line.
    const float zeroY = ValueToPixelY(0.0, limit, a.y, b.y);
    for (int i = 0; i + 1 < count; ++i)
    {
        const float x0 = IndexToPixelX(i, count, a.x, b.x);
        const float x1 = IndexToPixelX(i + 1, count, a.x, b.x);
        const float y0 = ValueToPixelY(layout.values[static_cast<std::size_t>(i)], limit, a.y, b.y);
        const float y1 = ValueToPixelY(layout.values[static_cast<std::size_t>(i + 1)], limit, a.y, b.y);
        drawList->AddQuadFilled(ImVec2(x0, zeroY), ImVec2(x0, y0), ImVec2(x1, y1), ImVec2(x1, zeroY), colors.fill);
    }
    for (int i = 0; i < count; ++i)
        drawList->PathLineTo(ImVec2(IndexToPixelX(i, count, a.x, b.x),
                                    ValueToPixelY(layout.values[static_cast<std::size_t>(i)], limit, a.y, b.y)));
    drawList->PathStroke(colors.line, ImDrawFlags_None, 2.0f);
    drawList->PopClipRect();

    // Right-hand axis: tick marks, and the labels that have room.
    std::vector<float> tickYs;
    for (double tick : layout.axis.ticks)
    {
        tickYs.push_back(ValueToPixelY(tick, limit, a.y, b.y));
        // Tick marks are 4 px long, inside the plot's right edge, so the marks for unlabelled
        // ticks still show.
        drawList->AddLine(ImVec2(b.x - 4.0f, tickYs.back()), ImVec2(b.x, tickYs.back()), colors.axis);
    }
    // Labels start one padding right of the plot, in the column that `labelWidth` reserved.
    for (const SpeedTickLabelPlace& place : PlaceSpeedTickLabels(tickYs, a.y, b.y, ImGui::GetFontSize()))
        drawList->AddText(ImVec2(b.x + kLabelPadding, place.top), colors.axis, SpeedTickLabel(layout.axis.ticks[place.tick]).c_str());
    drawList->AddText(layout.unitPos, colors.axis, unitLabel.c_str());
}
