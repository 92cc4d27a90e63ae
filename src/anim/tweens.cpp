// Typed tweens (float, int, vec2, vec4) with their relative, resolved and per-axis variants, rebasing, the
// five tween pools with garbage collection, and the engine's frame start (global clock, time scale, lazy
// creation). The tween algorithm itself is iam_tween_step (anim_internal.h), shared with the colour tweens.
//
// Index of this file:
// [SECTION] Channel keys and pools
// [SECTION] Typed tweens
// [SECTION] Relative, resolved and per-axis tweens
// [SECTION] Rebase
// [SECTION] Pool management and frame start

#include "anim/anim_internal.h"

//-----------------------------------------------------------------------------
// [SECTION] Channel keys and pools
//-----------------------------------------------------------------------------

ImGuiID iam_channel_key(ImGuiID id, ImGuiID channel)
{
    // Hashes the id and channel as one block with seed 0, so a given (id, channel) pair always
    // yields the same key.
    const ImGuiID pair[2] = {id, channel};
    return ImHashData(pair, sizeof(pair), 0);
}

ImGuiID iam_per_axis_channel(ImGuiID channel, const char* suffix)
{
    // The suffix's hash seeds the hash of the channel, so each suffix ("_pa_x", "_pa_y", ...)
    // derives its own channel from one base channel; the per-axis tweens below rely on this to
    // keep one float channel per axis.
    return ImHashData(&channel, sizeof(channel), ImHashStr(suffix));
}

// One process-wide pool per value kind. The accessors below return references to these same
// objects, and the collection, reserve, clear and frame-start functions go through all five.
static iam_channel_pool<iam_kind_float> g_float_pool;
static iam_channel_pool<iam_kind_int> g_int_pool;
static iam_channel_pool<iam_kind_vec2> g_vec2_pool;
static iam_channel_pool<iam_kind_vec4> g_vec4_pool;
static iam_channel_pool<iam_kind_color> g_color_pool;

iam_channel_pool<iam_kind_float>& iam_float_pool() { return g_float_pool; }
iam_channel_pool<iam_kind_int>& iam_int_pool() { return g_int_pool; }
iam_channel_pool<iam_kind_vec2>& iam_vec2_pool() { return g_vec2_pool; }
iam_channel_pool<iam_kind_vec4>& iam_vec4_pool() { return g_vec4_pool; }
iam_channel_pool<iam_kind_color>& iam_color_pool() { return g_color_pool; }

//-----------------------------------------------------------------------------
// [SECTION] Typed tweens
//-----------------------------------------------------------------------------

float iam_tween_float(ImGuiID id, ImGuiID channel_id, float target, float duration, const iam_ease_desc& ease,
                      int policy, float /*dt*/, float init_value)
{
    // The dt parameter is unnamed and not forwarded: iam_tween_step receives 0 in its place, while
    // init_value is passed through unchanged.
    return iam_tween_step(g_float_pool, id, channel_id, target, duration, ease, policy, 0, init_value);
}

int iam_tween_int(ImGuiID id, ImGuiID channel_id, int target, float duration, const iam_ease_desc& ease, int policy,
                  float /*dt*/, int init_value)
{
    return iam_tween_step(g_int_pool, id, channel_id, target, duration, ease, policy, 0, init_value);
}

ImVec2 iam_tween_vec2(ImGuiID id, ImGuiID channel_id, ImVec2 target, float duration, const iam_ease_desc& ease,
                      int policy, float /*dt*/, ImVec2 init_value)
{
    return iam_tween_step(g_vec2_pool, id, channel_id, target, duration, ease, policy, 0, init_value);
}

ImVec4 iam_tween_vec4(ImGuiID id, ImGuiID channel_id, ImVec4 target, float duration, const iam_ease_desc& ease,
                      int policy, float /*dt*/, ImVec4 init_value)
{
    return iam_tween_step(g_vec4_pool, id, channel_id, target, duration, ease, policy, 0, init_value);
}

//-----------------------------------------------------------------------------
// [SECTION] Relative, resolved and per-axis tweens
//-----------------------------------------------------------------------------

float iam_tween_float_rel(ImGuiID id, ImGuiID channel_id, float percent, float px_bias, float duration,
                          const iam_ease_desc& ease, int policy, int anchor_space, int axis, float dt)
{
    // The relative target is the anchor's size along one axis times percent, plus a pixel bias.
    // Axis 0 takes the width and any other value the height. For example, an anchor 800 wide with
    // percent 0.5 and bias 10 gives a target of 410.
    const ImVec2 size = iam_anchor_size(anchor_space);
    const float s = axis == 0 ? size.x : size.y;
    return iam_tween_float(id, channel_id, s * percent + px_bias, duration, ease, policy, dt, 0.0f);
}

ImVec2 iam_tween_vec2_rel(ImGuiID id, ImGuiID channel_id, ImVec2 percent, ImVec2 px_bias, float duration,
                          const iam_ease_desc& ease, int policy, int anchor_space, float dt)
{
    const ImVec2 s = iam_anchor_size(anchor_space);
    // Each of x and y scales by its own anchor dimension. A new channel starts from the zero
    // vector passed as init_value.
    const ImVec2 target(s.x * percent.x + px_bias.x, s.y * percent.y + px_bias.y);
    return iam_tween_vec2(id, channel_id, target, duration, ease, policy, dt, ImVec2(0.0f, 0.0f));
}

ImVec4 iam_tween_vec4_rel(ImGuiID id, ImGuiID channel_id, ImVec4 percent, ImVec4 px_bias, float duration,
                          const iam_ease_desc& ease, int policy, int anchor_space, float dt)
{
    const ImVec2 s = iam_anchor_size(anchor_space);
    // Only x and y are scaled by the anchor. z and w are just percent plus bias, so z = 0.5 with a
    // bias of 2 gives 2.5.
    const ImVec4 target(s.x * percent.x + px_bias.x, s.y * percent.y + px_bias.y, percent.z + px_bias.z,
                        percent.w + px_bias.w);
    return iam_tween_vec4(id, channel_id, target, duration, ease, policy, dt, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
}

float iam_tween_float_resolved(ImGuiID id, ImGuiID channel_id, iam_float_resolver fn, void* user, float duration,
                               const iam_ease_desc& ease, int policy, float dt)
{
    // A null resolver gives a target of 0 without a call. A non-null resolver runs on every call,
    // so the target follows whatever it returns each frame.
    const float target = fn ? fn(user) : 0.0f;
    return iam_tween_float(id, channel_id, target, duration, ease, policy, dt, 0.0f);
}

int iam_tween_int_resolved(ImGuiID id, ImGuiID channel_id, iam_int_resolver fn, void* user, float duration,
                           const iam_ease_desc& ease, int policy, float dt)
{
    const int target = fn ? fn(user) : 0;
    return iam_tween_int(id, channel_id, target, duration, ease, policy, dt, 0);
}

ImVec2 iam_tween_vec2_resolved(ImGuiID id, ImGuiID channel_id, iam_vec2_resolver fn, void* user, float duration,
                               const iam_ease_desc& ease, int policy, float dt)
{
    const ImVec2 target = fn ? fn(user) : ImVec2(0.0f, 0.0f);
    return iam_tween_vec2(id, channel_id, target, duration, ease, policy, dt, ImVec2(0.0f, 0.0f));
}

ImVec4 iam_tween_vec4_resolved(ImGuiID id, ImGuiID channel_id, iam_vec4_resolver fn, void* user, float duration,
                               const iam_ease_desc& ease, int policy, float dt)
{
    const ImVec4 target = fn ? fn(user) : ImVec4(0.0f, 0.0f, 0.0f, 0.0f);
    return iam_tween_vec4(id, channel_id, target, duration, ease, policy, dt, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
}

ImVec2 iam_tween_vec2_per_axis(ImGuiID id, ImGuiID channel_id, ImVec2 target, float duration,
                               const iam_ease_per_axis& ease, int policy, float dt)
{
    // Each axis is its own float channel, keyed by the base channel hashed with the axis suffix,
    // so each axis takes its own ease from ease.x / ease.y. These channels live in the float pool
    // and are separate from any vec2 channel with the same channel_id.
    const float x = iam_tween_float(id, iam_per_axis_channel(channel_id, "_pa_x"), target.x, duration, ease.x, policy, dt);
    const float y = iam_tween_float(id, iam_per_axis_channel(channel_id, "_pa_y"), target.y, duration, ease.y, policy, dt);
    return ImVec2(x, y);
}

ImVec4 iam_tween_vec4_per_axis(ImGuiID id, ImGuiID channel_id, ImVec4 target, float duration,
                               const iam_ease_per_axis& ease, int policy, float dt)
{
    // The same split as the vec2 version, into four float channels: x, y, z and w, each with its
    // own ease.
    const float x = iam_tween_float(id, iam_per_axis_channel(channel_id, "_pa_x"), target.x, duration, ease.x, policy, dt);
    const float y = iam_tween_float(id, iam_per_axis_channel(channel_id, "_pa_y"), target.y, duration, ease.y, policy, dt);
    const float z = iam_tween_float(id, iam_per_axis_channel(channel_id, "_pa_z"), target.z, duration, ease.z, policy, dt);
    const float w = iam_tween_float(id, iam_per_axis_channel(channel_id, "_pa_w"), target.w, duration, ease.w, policy, dt);
    return ImVec4(x, y, z, w);
}

//-----------------------------------------------------------------------------
// [SECTION] Rebase
//-----------------------------------------------------------------------------

void iam_rebase_float(ImGuiID id, ImGuiID channel_id, float new_target, float dt)
{
    // Unlike the typed tweens, the rebase wrappers forward dt to iam_rebase_step.
    iam_rebase_step(g_float_pool, id, channel_id, new_target, dt);
}

void iam_rebase_int(ImGuiID id, ImGuiID channel_id, int new_target, float dt)
{
    iam_rebase_step(g_int_pool, id, channel_id, new_target, dt);
}

void iam_rebase_vec2(ImGuiID id, ImGuiID channel_id, ImVec2 new_target, float dt)
{
    iam_rebase_step(g_vec2_pool, id, channel_id, new_target, dt);
}

void iam_rebase_vec4(ImGuiID id, ImGuiID channel_id, ImVec4 new_target, float dt)
{
    iam_rebase_step(g_vec4_pool, id, channel_id, new_target, dt);
}

void iam_rebase_color(ImGuiID id, ImGuiID channel_id, ImVec4 new_target, float dt)
{
    // Colour channels are rebased in the colour pool, so the id and channel must be those used by
    // a colour tween.
    iam_rebase_step(g_color_pool, id, channel_id, new_target, dt);
}

//-----------------------------------------------------------------------------
// [SECTION] Pool management and frame start
//-----------------------------------------------------------------------------

// Removes the pool's channels older than max_age frames, then drops the key map's entries of removed channels
// so that channels of ever-new ids do not grow the map without bound (absent and removed keys read the same).
template <typename Kind>
static void CollectPool(iam_channel_pool<Kind>& pool, unsigned int max_age)
{
    ImPool<iam_channel<Kind>>& channels = pool.channels;
    // The loop walks the key map rather than the pool storage, because Remove needs both the key
    // and the index. Entries already holding -1 are keys removed earlier.
    for (int n = 0; n < channels.GetMapSize(); n++)
    {
        const ImGuiStoragePair& entry = channels.Map.Data[n];
        if (entry.val_i == -1)
            continue;
        const iam_channel<Kind>* ch = channels.GetByIndex(entry.val_i);
        // Age is an unsigned difference, so it stays correct across counter wraparound. For
        // example, last used at 0xFFFFFFFE and now at frame 3 gives an age of 5. The test is
        // strictly greater, so a channel last used exactly max_age frames ago is kept.
        if ((ImU32)pool.frame - (ImU32)ch->last_used_frame > max_age)
            channels.Remove(entry.key, entry.val_i);
    }
    ImVector<ImGuiStoragePair>& map = channels.Map.Data;
    int kept = 0;
    // The compaction keeps the surviving entries in their original order, which keeps the map
    // sorted by key as ImGuiStorage's binary search needs.
    for (int n = 0; n < map.Size; n++)
        if (map[n].val_i != -1)
            map[kept++] = map[n];
    map.resize(kept);
}

void iam_gc(unsigned int max_age_frames)
{
    // The same age limit applies to every pool. The pools are independent, so the order of these
    // calls does not matter.
    CollectPool(g_float_pool, max_age_frames);
    CollectPool(g_vec2_pool, max_age_frames);
    CollectPool(g_vec4_pool, max_age_frames);
    CollectPool(g_int_pool, max_age_frames);
    CollectPool(g_color_pool, max_age_frames);
}

void iam_reserve(int float_cap, int vec2_cap, int vec4_cap, int int_cap, int color_cap)
{
    // A zero or negative capacity leaves that pool untouched.
    if (float_cap > 0)
        g_float_pool.channels.Reserve(float_cap);
    if (vec2_cap > 0)
        g_vec2_pool.channels.Reserve(vec2_cap);
    if (vec4_cap > 0)
        g_vec4_pool.channels.Reserve(vec4_cap);
    if (int_cap > 0)
        g_int_pool.channels.Reserve(int_cap);
    if (color_cap > 0)
        g_color_pool.channels.Reserve(color_cap);
}

void iam_pool_clear()
{
    // Every channel in all five pools is dropped, but the frame counters are kept;
    // iam_reset_tween_state also zeroes those.
    g_float_pool.channels.Clear();
    g_vec2_pool.channels.Clear();
    g_vec4_pool.channels.Clear();
    g_int_pool.channels.Clear();
    g_color_pool.channels.Clear();
}

void iam_set_global_time_scale(float scale)
{
    // Only positive finite scales are stored. Zero, negatives, infinity and NaN (every comparison
    // is false) become 0, which freezes the global clock in iam_update_begin_frame.
    g_iam_engine.time_scale = (scale > 0.0f && scale <= FLT_MAX) ? scale : 0.0f;
}

float iam_get_global_time_scale()
{
    return g_iam_engine.time_scale;
}

void iam_set_lazy_init(bool enabled)
{
    g_iam_engine.lazy_init = enabled;
}

bool iam_is_lazy_init_enabled()
{
    return g_iam_engine.lazy_init;
}

// Frame counters wrap instead of overflowing; ages are measured as unsigned differences.
static void NextFrame(int& counter)
{
    // The increment is done in unsigned arithmetic, so INT_MAX steps to INT_MIN instead of
    // overflowing a signed int.
    counter = (int)((unsigned int)counter + 1u);
}

void iam_update_begin_frame()
{
    // All five pool counters advance once per call. CollectPool measures ages in these calls, so a
    // host that never calls this function never ages any channel out.
    NextFrame(g_float_pool.frame);
    NextFrame(g_vec2_pool.frame);
    NextFrame(g_vec4_pool.frame);
    NextFrame(g_int_pool.frame);
    NextFrame(g_color_pool.frame);
    NextFrame(g_iam_engine.frame);
    const float dt = ImGui::GetIO().DeltaTime;
    // The clock advances by the scaled delta, computed in float and accumulated in double. For
    // example, dt 0.016 at scale 0.5 adds 0.008. The scroll update gets the unscaled dt.
    g_iam_engine.global_time += (double)(dt * g_iam_engine.time_scale);
    iam_scroll_update(dt);
}

void iam_reset_tween_state()
{
    // Clears every pool and zeroes the pool frame counters; the engine's own frame counter and
    // global_time are left as they are.
    iam_pool_clear();
    g_float_pool.frame = g_vec2_pool.frame = g_vec4_pool.frame = g_int_pool.frame = g_color_pool.frame = 0;
}
