// Motion paths: the path table and its one builder, sampling by parameter and by distance through arc-length
// tables, morphing between two paths through shared resampling buffers, and path tweens on float channels.
//
// Index of this file:
// [SECTION] Path table and builder
// [SECTION] Sampling
// [SECTION] Arc-length tables and queries
// [SECTION] Morphing
// [SECTION] Path tweens

#include "anim/anim_internal.h"

#include <cmath>

//-----------------------------------------------------------------------------
// [SECTION] Path table and builder
//-----------------------------------------------------------------------------

namespace {

struct PathBuilder
{
    bool building = false;
    ImGuiID path_id = 0;
    ImVec2 current;
    ImVector<ImVec2> visited; // the start, then the end of every segment
};

struct MorphState
{
    float blend = 0.0f;
    float path_t = 0.0f;
};

ImPool<iam_path_data> g_paths;
PathBuilder g_builder;
ImVector<ImVec2> g_morph_a;
ImVector<ImVec2> g_morph_b;
ImPool<MorphState> g_morph_states;

// Table sizes past this buy no precision a float can show, so larger requests are cut here instead of
// allocating without limit.
constexpr int kMaxSamples = 1 << 16;

// The record being built, or null.
iam_path_data* BuilderPath()
{
    return g_builder.building ? g_paths.GetByKey(g_builder.path_id) : nullptr;
}

void AppendSegment(int type, ImVec2 p1, ImVec2 p2, ImVec2 p3, ImVec2 end, float tension)
{
    iam_path_data* path = BuilderPath();
    if (path == nullptr)
        return;
    iam_path_segment seg;
    seg.type = type;
    seg.p0 = g_builder.current;
    seg.p1 = p1;
    seg.p2 = p2;
    seg.p3 = p3;
    seg.tension = tension;
    path->segments.push_back(seg);
    g_builder.current = end;
    g_builder.visited.push_back(end);
}

} // namespace

void iam_reset_path_state()
{
    g_paths.Clear();
    g_builder.building = false;
    g_builder.path_id = 0;
    g_builder.visited.clear();
    g_morph_a.clear();
    g_morph_b.clear();
    g_morph_states.Clear();
}

iam_path_data* iam_find_path(ImGuiID path_id)
{
    iam_path_data* path = g_paths.GetByKey(path_id);
    return (path != nullptr && path->registered) ? path : nullptr;
}

iam_path iam_path::begin(ImGuiID path_id, ImVec2 start)
{
    if (iam_path_data* old = g_paths.GetByKey(path_id))
        g_paths.Remove(path_id, old);
    iam_path_data* path = g_paths.GetOrAddByKey(path_id);
    path->start = start;
    g_builder.building = true;
    g_builder.path_id = path_id;
    g_builder.current = start;
    g_builder.visited.clear();
    g_builder.visited.push_back(start);
    return iam_path(path_id);
}

iam_path& iam_path::line_to(ImVec2 to)
{
    AppendSegment(iam_seg_line, to, ImVec2(0.0f, 0.0f), ImVec2(0.0f, 0.0f), to, 0.0f);
    return *this;
}

iam_path& iam_path::quadratic_to(ImVec2 control, ImVec2 end)
{
    AppendSegment(iam_seg_quadratic, control, end, ImVec2(0.0f, 0.0f), end, 0.0f);
    return *this;
}

iam_path& iam_path::cubic_to(ImVec2 control1, ImVec2 control2, ImVec2 end)
{
    AppendSegment(iam_seg_cubic, control1, control2, end, end, 0.0f);
    return *this;
}

iam_path& iam_path::catmull_to(ImVec2 to, float tension)
{
    iam_path_data* path = BuilderPath();
    if (path == nullptr)
        return *this;
    const ImVector<ImVec2>& visited = g_builder.visited;
    const ImVec2 before = visited.Size >= 2 ? visited[visited.Size - 2] : g_builder.current;
    // The span's p0 is the point before the current one; it runs p1 -> p2 and, until a next span exists, uses
    // its own end as the following point.
    iam_path_segment seg;
    seg.type = iam_seg_catmull;
    seg.p0 = before;
    seg.p1 = g_builder.current;
    seg.p2 = to;
    seg.p3 = to;
    seg.tension = tension;
    path->segments.push_back(seg);
    g_builder.current = to;
    g_builder.visited.push_back(to);
    ImVector<iam_path_segment>& segs = path->segments;
    if (segs.Size >= 2 && segs[segs.Size - 2].type == iam_seg_catmull)
        segs[segs.Size - 2].p3 = to;
    return *this;
}

iam_path& iam_path::close()
{
    iam_path_data* path = BuilderPath();
    if (path == nullptr)
        return *this;
    if (g_builder.current.x != path->start.x || g_builder.current.y != path->start.y)
        line_to(path->start);
    path->closed = true;
    return *this;
}

//-----------------------------------------------------------------------------
// [SECTION] Sampling
//-----------------------------------------------------------------------------

namespace {

ImVec2 SegmentPoint(const iam_path_segment& s, float u)
{
    switch (s.type)
    {
    case iam_seg_line: return s.p0 + (s.p1 - s.p0) * u;
    case iam_seg_quadratic: return iam_bezier_quadratic(s.p0, s.p1, s.p2, u);
    case iam_seg_cubic: return iam_bezier_cubic(s.p0, s.p1, s.p2, s.p3, u);
    case iam_seg_catmull: return iam_catmull_rom(s.p0, s.p1, s.p2, s.p3, u, s.tension);
    default: return s.p0;
    }
}

ImVec2 SegmentDerivative(const iam_path_segment& s, float u)
{
    switch (s.type)
    {
    case iam_seg_line: return s.p1 - s.p0;
    case iam_seg_quadratic: return iam_bezier_quadratic_deriv(s.p0, s.p1, s.p2, u);
    case iam_seg_cubic: return iam_bezier_cubic_deriv(s.p0, s.p1, s.p2, s.p3, u);
    case iam_seg_catmull: return iam_catmull_rom_deriv(s.p0, s.p1, s.p2, s.p3, u, s.tension);
    default: return ImVec2(1.0f, 0.0f);
    }
}

float Length(ImVec2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The segment holding parameter t and the local parameter there: t is spread over the segments in proportion to
// their lengths. -1 without segments.
int LocateSegment(const iam_path_data& path, float t, float* u)
{
    *u = 0.0f;
    const int count = path.segments.Size;
    if (count == 0)
        return -1;
    if (t <= 0.0f)
        return 0;
    if (t >= 1.0f)
    {
        *u = 1.0f;
        return count - 1;
    }
    const float target = t * path.segment_length_sum;
    float before = 0.0f;
    for (int i = 0; i < count; i++)
    {
        const float len = path.segments[i].length;
        if (before + len >= target)
        {
            *u = len > 0.0f ? (target - before) / len : 0.0f;
            return i;
        }
        before += len;
    }
    *u = 1.0f; // (rounding left the target past the last segment)
    return count - 1;
}

ImVec2 PointAt(const iam_path_data& path, float t)
{
    float u = 0.0f;
    const int i = LocateSegment(path, t, &u);
    return i < 0 ? path.start : SegmentPoint(path.segments[i], u);
}

ImVec2 DerivativeAt(const iam_path_data& path, float t)
{
    float u = 0.0f;
    const int i = LocateSegment(path, t, &u);
    return i < 0 ? ImVec2(1.0f, 0.0f) : SegmentDerivative(path.segments[i], u);
}

ImVec2 NormalisedAbove(ImVec2 v, float min_length)
{
    const float len = Length(v);
    return len > min_length ? v / len : v;
}

// A 16-step polyline estimate of the segment's length.
float MeasureSegment(const iam_path_segment& s)
{
    float length = 0.0f;
    ImVec2 prev = SegmentPoint(s, 0.0f);
    for (int i = 1; i <= 16; i++)
    {
        const ImVec2 p = SegmentPoint(s, (float)i / 16.0f);
        length += Length(p - prev);
        prev = p;
    }
    return length;
}

// t clamped to [0, 1], NaN read as 0.
float Clamp01(float t)
{
    return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
}

} // namespace

void iam_path::end()
{
    iam_path_data* path = BuilderPath();
    if (path == nullptr)
        return;
    path->length = 0.0f;
    for (iam_path_segment& seg : path->segments)
    {
        seg.length = MeasureSegment(seg);
        path->length += seg.length;
    }
    path->segment_length_sum = path->length;
    path->registered = true;
    g_builder.building = false;
    g_builder.path_id = 0;
    g_builder.visited.clear();
}

bool iam_path_exists(ImGuiID path_id)
{
    return iam_find_path(path_id) != nullptr;
}

float iam_path_length(ImGuiID path_id)
{
    const iam_path_data* path = iam_find_path(path_id);
    return path != nullptr ? path->length : 0.0f;
}

ImVec2 iam_path_evaluate(ImGuiID path_id, float t)
{
    const iam_path_data* path = iam_find_path(path_id);
    return path != nullptr ? PointAt(*path, t) : ImVec2(0.0f, 0.0f);
}

ImVec2 iam_path_tangent(ImGuiID path_id, float t)
{
    const iam_path_data* path = iam_find_path(path_id);
    return path != nullptr ? NormalisedAbove(DerivativeAt(*path, t), 1e-6f) : ImVec2(1.0f, 0.0f);
}

float iam_path_angle(ImGuiID path_id, float t)
{
    if (iam_find_path(path_id) == nullptr)
        return 0.0f;
    const ImVec2 d = iam_path_tangent(path_id, t);
    return std::atan2(d.y, d.x);
}

//-----------------------------------------------------------------------------
// [SECTION] Arc-length tables and queries
//-----------------------------------------------------------------------------

namespace {

void BuildArcTable(iam_path_data& path, int subdivisions)
{
    const int n = ImClamp(subdivisions, 1, kMaxSamples);
    path.arc_lut.clear();
    // (the segment sum, not length: a table whose total came out 0, a closed path's chord, must not block the
    // next build)
    if (path.segments.Size == 0 || !(path.segment_length_sum > 0.0f))
    {
        path.has_arc_lut = false;
        return;
    }
    path.arc_lut.reserve(n + 1);
    path.arc_lut.push_back(iam_arc_entry{0.0f, 0.0f});
    ImVec2 prev = PointAt(path, 0.0f);
    float cumulative = 0.0f;
    // The polyline also passes through every segment end between two entries: a chord across a corner would cut
    // it short by an amount that shrinks only linearly with the table's size.
    const ImVector<iam_path_segment>& segs = path.segments;
    int next_end = 0;                    // the first segment whose end lies ahead
    float through_end = segs[0].length; // the segment lengths up to that end
    for (int i = 1; i <= n; i++)
    {
        const float t = (float)i / (float)n;
        while (next_end < segs.Size - 1 && through_end / path.segment_length_sum < t)
        {
            const ImVec2 corner = SegmentPoint(segs[next_end], 1.0f);
            cumulative += Length(corner - prev);
            prev = corner;
            through_end += segs[++next_end].length;
        }
        const ImVec2 p = PointAt(path, t);
        cumulative += Length(p - prev);
        path.arc_lut.push_back(iam_arc_entry{cumulative, t});
        prev = p;
    }
    path.length = path.arc_lut.back().distance;
    path.has_arc_lut = true;
}

float DistanceToT(const iam_path_data& path, float d)
{
    const ImVector<iam_arc_entry>& lut = path.arc_lut;
    if (!path.has_arc_lut || lut.Size < 2)
        return path.length > 0.0f ? ImClamp(d / path.length, 0.0f, 1.0f) : 0.0f;
    if (d <= 0.0f)
        return 0.0f;
    if (d >= path.length)
        return 1.0f;
    int lo = 0;
    int hi = lut.Size - 1;
    while (lo < hi - 1)
    {
        const int mid = (lo + hi) / 2;
        if (d > lut[mid].distance)
            lo = mid;
        else
            hi = mid;
    }
    const float span = lut[hi].distance - lut[lo].distance;
    if (span <= 0.0f)
        return lut[lo].t;
    return lut[lo].t + (lut[hi].t - lut[lo].t) * (d - lut[lo].distance) / span;
}

} // namespace

bool iam_path_has_arc_lut(ImGuiID path_id)
{
    const iam_path_data* path = iam_find_path(path_id);
    return path != nullptr && path->has_arc_lut;
}

void iam_path_build_arc_lut(ImGuiID path_id, int subdivisions)
{
    if (iam_path_data* path = iam_find_path(path_id))
        BuildArcTable(*path, subdivisions);
}

float iam_path_distance_to_t(ImGuiID path_id, float distance)
{
    const iam_path_data* path = iam_find_path(path_id);
    return path != nullptr ? DistanceToT(*path, distance) : 0.0f;
}

ImVec2 iam_path_evaluate_at_distance(ImGuiID path_id, float distance)
{
    const iam_path_data* path = iam_find_path(path_id);
    return path != nullptr ? PointAt(*path, DistanceToT(*path, distance)) : ImVec2(0.0f, 0.0f);
}

ImVec2 iam_path_tangent_at_distance(ImGuiID path_id, float distance)
{
    const iam_path_data* path = iam_find_path(path_id);
    if (path == nullptr)
        return ImVec2(1.0f, 0.0f);
    return NormalisedAbove(DerivativeAt(*path, DistanceToT(*path, distance)), 1e-4f);
}

void iam_path_sample_at_distance(const iam_path_data& path, float distance, ImVec2* point, ImVec2* derivative)
{
    float u = 0.0f;
    const int i = LocateSegment(path, DistanceToT(path, distance), &u);
    *point = i < 0 ? path.start : SegmentPoint(path.segments[i], u);
    *derivative = i < 0 ? ImVec2(1.0f, 0.0f) : SegmentDerivative(path.segments[i], u);
}

float iam_path_angle_at_distance(ImGuiID path_id, float distance)
{
    const iam_path_data* path = iam_find_path(path_id);
    if (path == nullptr)
        return 0.0f;
    const ImVec2 d = DerivativeAt(*path, DistanceToT(*path, distance));
    return std::atan2(d.y, d.x);
}

//-----------------------------------------------------------------------------
// [SECTION] Morphing
//-----------------------------------------------------------------------------

namespace {

// Resamples the path into count points at equal steps of t or, with use_arc_length, of distance (building the
// path's table when it has none). An unknown or empty path gives (0, 0) samples.
void Resample(ImVector<ImVec2>& out, ImGuiID path_id, int count, bool use_arc_length)
{
    out.resize(count);
    iam_path_data* path = iam_find_path(path_id);
    if (path == nullptr || path->segments.Size == 0)
    {
        for (ImVec2& p : out)
            p = ImVec2(0.0f, 0.0f);
        return;
    }
    if (use_arc_length && !path->has_arc_lut)
        BuildArcTable(*path, 64);
    for (int i = 0; i < count; i++)
    {
        float s = count < 2 ? 0.0f : (float)i / (float)(count - 1);
        if (use_arc_length && path->has_arc_lut)
            s = DistanceToT(*path, s * path->length);
        out[i] = PointAt(*path, s);
    }
}

// Blending between two resampled polylines needs a pair of samples, so fewer than 2 are raised to 2.
int MorphSampleCount(const iam_morph_opts& opts)
{
    return ImClamp(opts.samples, 2, kMaxSamples);
}

void ResampleBoth(ImGuiID path_a, ImGuiID path_b, const iam_morph_opts& opts)
{
    const int n = MorphSampleCount(opts);
    Resample(g_morph_a, path_a, n, opts.use_arc_length);
    Resample(g_morph_b, path_b, n, opts.use_arc_length);
}

// The point at t (in [0, 1]) of both polylines, blended by w.
ImVec2 BlendedPoint(float t, float w)
{
    const ImVector<ImVec2>& a = g_morph_a;
    const ImVector<ImVec2>& b = g_morph_b;
    const int n = a.Size;
    if (n == 0)
        return ImVec2(0.0f, 0.0f);
    if (t <= 0.0f)
        return a[0] + (b[0] - a[0]) * w;
    if (t >= 1.0f)
        return a[n - 1] + (b[n - 1] - a[n - 1]) * w;
    const float f = t * (float)(n - 1);
    int i = (int)f;
    float u = f - (float)i;
    if (i >= n - 1)
    {
        i = n - 2;
        u = 1.0f;
    }
    const ImVec2 pa = a[i] + (a[i + 1] - a[i]) * u;
    const ImVec2 pb = b[i] + (b[i + 1] - b[i]) * u;
    return pa + (pb - pa) * w;
}

} // namespace

ImVec2 iam_path_morph(ImGuiID path_a, ImGuiID path_b, float t, float blend, const iam_morph_opts& opts)
{
    t = Clamp01(t);
    blend = Clamp01(blend);
    if (blend <= 0.0f)
        return iam_path_evaluate(path_a, t);
    if (blend >= 1.0f)
        return iam_path_evaluate(path_b, t);
    ResampleBoth(path_a, path_b, opts);
    return BlendedPoint(t, blend);
}

ImVec2 iam_path_morph_tangent(ImGuiID path_a, ImGuiID path_b, float t, float blend, const iam_morph_opts& opts)
{
    t = Clamp01(t);
    blend = Clamp01(blend);
    if (blend <= 0.0f)
        return iam_path_tangent(path_a, t);
    if (blend >= 1.0f)
        return iam_path_tangent(path_b, t);
    ResampleBoth(path_a, path_b, opts);
    const ImVec2 d = BlendedPoint(ImMin(1.0f, t + 0.001f), blend) - BlendedPoint(ImMax(0.0f, t - 0.001f), blend);
    const float len = Length(d);
    return len > 1e-6f ? d / len : ImVec2(1.0f, 0.0f);
}

float iam_path_morph_angle(ImGuiID path_a, ImGuiID path_b, float t, float blend, const iam_morph_opts& opts)
{
    const ImVec2 d = iam_path_morph_tangent(path_a, path_b, t, blend, opts);
    return std::atan2(d.y, d.x);
}

//-----------------------------------------------------------------------------
// [SECTION] Path tweens
//-----------------------------------------------------------------------------
// Progress and blend run on float channels of the engine's float pool (created, aged and collected like every
// float tween) and follow the global clock; dt does not advance them.

namespace {

const iam_path_data* DrawablePath(ImGuiID path_id)
{
    const iam_path_data* path = iam_find_path(path_id);
    return (path != nullptr && path->segments.Size > 0) ? path : nullptr;
}

// Runs the travel channel of key once from 0 to 1 and returns its value.
float TravelOnce(ImGuiID key, float duration, const iam_ease_desc& ease, int policy)
{
    iam_channel_float* ch = iam_float_pool().get_or_add(key);
    if (ch->target != 1.0f)
    {
        if (policy == iam_policy_cut)
        {
            ch->current = 0.0f;
            ch->begin_segment(1.0f, duration, ease, policy, 0);
        }
        else if (policy == iam_policy_queue && ch->update_progress() < 1.0f && !ch->has_queued)
        {
            ch->queued_target = 1.0f;
            ch->has_queued = true;
        }
        else
        {
            ch->begin_segment(1.0f, duration, ease, policy, 0);
        }
    }
    ch->evaluate();
    if (ch->has_queued && ch->update_progress() >= 1.0f)
    {
        ch->begin_segment(ch->queued_target, duration, ease, policy, 0);
        ch->has_queued = false;
        ch->evaluate();
    }
    return ch->current;
}

// The path parameter of a travelled fraction: by distance when the path has its table.
float TravelToT(const iam_path_data& path, float fraction)
{
    return path.has_arc_lut ? DistanceToT(path, fraction * path.length) : fraction;
}

ImGuiID SuffixChannel(const char* suffix, ImGuiID channel_id)
{
    return ImHashStr(suffix, 0, channel_id);
}

} // namespace

ImVec2 iam_tween_path(ImGuiID id, ImGuiID channel_id, ImGuiID path_id, float duration, const iam_ease_desc& ease,
                      int policy, float /*dt*/)
{
    const iam_path_data* path = DrawablePath(path_id);
    if (path == nullptr)
        return ImVec2(0.0f, 0.0f);
    const float fraction = TravelOnce(iam_channel_key(id, channel_id), duration, ease, policy);
    return PointAt(*path, TravelToT(*path, fraction));
}

float iam_tween_path_angle(ImGuiID id, ImGuiID channel_id, ImGuiID path_id, float duration, const iam_ease_desc& ease,
                           int policy, float /*dt*/)
{
    const iam_path_data* path = DrawablePath(path_id);
    if (path == nullptr)
        return 0.0f;
    const ImGuiID key = iam_channel_key(id, SuffixChannel("_angle", channel_id));
    const float fraction = TravelOnce(key, duration, ease, policy);
    if (path->has_arc_lut)
        return iam_path_angle_at_distance(path_id, fraction * path->length);
    return iam_path_angle(path_id, fraction);
}

ImVec2 iam_tween_path_morph(ImGuiID id, ImGuiID channel_id, ImGuiID path_a, ImGuiID path_b, float target_blend,
                            float duration, const iam_ease_desc& path_ease, const iam_ease_desc& morph_ease, int policy,
                            float /*dt*/, const iam_morph_opts& opts)
{
    if (DrawablePath(path_a) == nullptr || DrawablePath(path_b) == nullptr)
        return ImVec2(0.0f, 0.0f);
    const bool cut = policy == iam_policy_cut;

    // Travel restarts whenever it has finished: from 0 under cut (a loop), else from the end where it stays.
    // A restart begins at the channel's value brought up to date first: the value last stored may be from a
    // frame before the segment ran out, and restarting from it would jump back along the path.
    // (Each channel is finished with before the next is fetched: fetching may move the pool's records.)
    float path_t = 0.0f;
    {
        iam_channel_float* ch = iam_float_pool().get_or_add(iam_channel_key(id, SuffixChannel("_morph_path", channel_id)));
        if (ch->target != 1.0f || ch->update_progress() >= 1.0f)
        {
            ch->evaluate();
            if (cut)
                ch->current = 0.0f;
            ch->begin_segment(1.0f, duration, path_ease, policy, 0);
        }
        path_t = ch->evaluate();
    }
    float blend = 0.0f;
    {
        iam_channel_float* ch = iam_float_pool().get_or_add(iam_channel_key(id, SuffixChannel("_morph_blend", channel_id)));
        if (std::fabs(ch->target - target_blend) > 1e-6f || ch->update_progress() >= 1.0f)
        {
            ch->evaluate();
            if (cut)
                ch->cut_to(target_blend, morph_ease, policy, 0);
            else
                ch->begin_segment(target_blend, duration, morph_ease, policy, 0);
        }
        blend = ch->evaluate();
    }
    MorphState* state = g_morph_states.GetOrAddByKey(iam_channel_key(id, channel_id));
    state->path_t = path_t;
    state->blend = blend;
    return iam_path_morph(path_a, path_b, path_t, blend, opts);
}

float iam_get_morph_blend(ImGuiID id, ImGuiID channel_id)
{
    const MorphState* state = g_morph_states.GetByKey(iam_channel_key(id, channel_id));
    return state != nullptr ? state->blend : 0.0f;
}
