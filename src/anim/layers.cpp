// Layers: one process-wide accumulator that mixes the last evaluated values of several clip instances with
// weights into a target instance's blended stores, and the getters of those blended values.

#include "anim/anim_internal.h"

#include <algorithm>
#include <vector>

namespace {

// Running sums of one vector channel: the weighted value and the sum of the weights of the layers carrying it.
template <typename Vec>
struct VectorSum
{
    ImGuiID channel;
    Vec sum;
    float weight;
};

// One process-wide accumulator, so only one blend can be open at a time. iam_layer_begin clears it
// and records the target. iam_layer_add adds weighted values per channel. iam_layer_end divides
// each channel by its own weight sum and writes the results to the target.
struct LayerAccumulator
{
    ImGuiID target = 0; // 0: no blend open
    float total_weight = 0.0f;
    ImGuiStorage float_sums;
    ImGuiStorage float_weights;
    ImGuiStorage int_sums;
    ImGuiStorage int_weights; // float sums of weights
    std::vector<VectorSum<ImVec2>> vec2_sums;
    std::vector<VectorSum<ImVec4>> vec4_sums;

    void clear()
    {
        target = 0;
        total_weight = 0.0f;
        float_sums.Clear();
        float_weights.Clear();
        int_sums.Clear();
        int_weights.Clear();
        vec2_sums.clear();
        vec4_sums.clear();
    }
};

LayerAccumulator g_layers;

// Each entry is matched to its slot by linear search over the slots; an unseen channel starts at a
// zero vector with weight 0. Example: weights 0.25 and 0.75 on values (4,0) and (8,0) give sum
// (7,0) and weight 1.
template <typename Vec, typename Entry>
void AddVectors(std::vector<VectorSum<Vec>>& sums, const std::vector<Entry>& values, float w)
{
    for (const Entry& e : values)
    {
        VectorSum<Vec>* slot = nullptr;
        for (VectorSum<Vec>& s : sums)
            if (s.channel == e.channel)
            {
                slot = &s;
                break;
            }
        if (slot == nullptr)
            slot = &sums.emplace_back(VectorSum<Vec>{e.channel, Vec(), 0.0f});
        slot->sum = slot->sum + e.value * w;
        slot->weight += w;
    }
}

// A channel's weight sum, or 1 when it is not above 0.
float Normaliser(float weight)
{
    // Keeps the division finite: a weight of 0, below 0 or NaN divides by 1 instead.
    return weight > 0.0f ? weight : 1.0f;
}

template <typename Vec, typename Entry>
void StoreVectors(const std::vector<VectorSum<Vec>>& sums, std::vector<Entry>& out)
{
    // Appends without clearing; iam_layer_end empties the target's vector stores before calling
    // this.
    for (const VectorSum<Vec>& s : sums)
        out.push_back(Entry{s.channel, s.sum / Normaliser(s.weight)});
}

// The instance's blend, or null when the instance is missing or never received one.
const iam_instance_data* BlendedInstance(ImGuiID instance_id)
{
    const iam_instance_data* inst = iam_find_instance(instance_id);
    return (inst != nullptr && inst->has_blended) ? inst : nullptr;
}

// The storage's entry of key, or null (the storage is sorted by key).
const ImGuiStoragePair* FindPair(const ImGuiStorage& storage, ImGuiID key)
{
    // Searching Data directly tells a missing key apart from a stored 0, which GetFloat and
    // GetInt, returning a default, cannot.
    const ImVector<ImGuiStoragePair>& data = storage.Data;
    const ImGuiStoragePair* it = std::lower_bound(data.begin(), data.end(), key,
                                                  [](const ImGuiStoragePair& p, ImGuiID k) { return p.key < k; });
    return (it != data.end() && it->key == key) ? it : nullptr;
}

// The channel's value in one of the instance's blended storages.
template <typename T>
bool ReadBlendedScalar(ImGuiID instance_id, ImGuiStorage iam_instance_data::*store, ImGuiID channel,
                       T ImGuiStoragePair::*value, T* out)
{
    const iam_instance_data* inst = BlendedInstance(instance_id);
    const ImGuiStoragePair* pair = inst != nullptr ? FindPair(inst->*store, channel) : nullptr;
    if (pair == nullptr || out == nullptr)
        return false;
    *out = pair->*value;
    return true;
}

template <typename Vec, typename Entry>
bool ReadBlendedVector(const std::vector<Entry>& store, ImGuiID channel, Vec* out)
{
    // The first entry with the channel wins.
    for (const Entry& e : store)
        if (e.channel == channel)
        {
            *out = e.value;
            return true;
        }
    return false;
}

} // namespace

void iam_reset_layer_state()
{
    g_layers.clear();
}

void iam_layer_begin(ImGuiID target_instance_id)
{
    // Calling begin again discards the sums of a blend that was never ended.
    g_layers.clear();
    g_layers.target = target_instance_id;
}

void iam_layer_add(iam_instance source, float weight)
{
    const iam_instance_data* inst = iam_find_instance(source.id());
    // Rejects zero, negative and NaN weights and unknown sources, leaving total_weight untouched.
    if (inst == nullptr || !(weight > 0.0f))
        return;
    g_layers.total_weight += weight;
    // The source's own float store holds its last evaluated values; every key found there is
    // added.
    for (const ImGuiStoragePair& pair : inst->floats.Data)
    {
        float* sum = g_layers.float_sums.GetFloatRef(pair.key, 0.0f);
        *sum += pair.val_f * weight;
        *g_layers.float_weights.GetFloatRef(pair.key, 0.0f) += weight;
    }
    for (const ImGuiStoragePair& pair : inst->ints.Data)
    {
        // Integer sums stay in an int store, converted back through iam_float_to_int after each
        // layer, with the old sum as the second argument.
        int* sum = g_layers.int_sums.GetIntRef(pair.key, 0);
        *sum = iam_float_to_int((float)*sum + (float)pair.val_i * weight, *sum);
        *g_layers.int_weights.GetFloatRef(pair.key, 0.0f) += weight;
    }
    AddVectors(g_layers.vec2_sums, inst->vec2_values, weight);
    AddVectors(g_layers.vec4_sums, inst->vec4_values, weight);
}

void iam_layer_end(ImGuiID target_instance_id)
{
    // Only the id given to iam_layer_begin is applied. A mismatch, or no positive weight, leaves
    // the target's previous blend in place and the accumulator open.
    if (target_instance_id != g_layers.target || !(g_layers.total_weight > 0.0f))
        return;
    iam_instance_data* inst = iam_find_instance(target_instance_id);
    if (inst == nullptr)
        return;
    // Clearing first means a channel missing from this blend no longer reads back from an earlier
    // one.
    inst->blended_floats.Clear();
    inst->blended_ints.Clear();
    inst->blended_vec2.clear();
    inst->blended_vec4.clear();
    for (const ImGuiStoragePair& pair : g_layers.float_sums.Data)
        inst->blended_floats.SetFloat(pair.key, pair.val_f / Normaliser(g_layers.float_weights.GetFloat(pair.key)));
    for (const ImGuiStoragePair& pair : g_layers.int_sums.Data)
    {
        const float value = (float)pair.val_i / Normaliser(g_layers.int_weights.GetFloat(pair.key));
        inst->blended_ints.SetInt(pair.key, iam_float_to_int(value, 0));
    }
    StoreVectors(g_layers.vec2_sums, inst->blended_vec2);
    StoreVectors(g_layers.vec4_sums, inst->blended_vec4);
    // The getters accept the instance only once this is set.
    inst->has_blended = true;
    // Closes the blend; the sums stay until the next begin or reset.
    g_layers.target = 0;
}

// False when the instance is missing or never blended, when the channel is absent, or when out is
// null.
bool iam_get_blended_float(ImGuiID instance_id, ImGuiID channel, float* out)
{
    return ReadBlendedScalar(instance_id, &iam_instance_data::blended_floats, channel, &ImGuiStoragePair::val_f, out);
}

bool iam_get_blended_int(ImGuiID instance_id, ImGuiID channel, int* out)
{
    return ReadBlendedScalar(instance_id, &iam_instance_data::blended_ints, channel, &ImGuiStoragePair::val_i, out);
}

bool iam_get_blended_vec2(ImGuiID instance_id, ImGuiID channel, ImVec2* out)
{
    const iam_instance_data* inst = BlendedInstance(instance_id);
    return inst != nullptr && out != nullptr && ReadBlendedVector(inst->blended_vec2, channel, out);
}

bool iam_get_blended_vec4(ImGuiID instance_id, ImGuiID channel, ImVec4* out)
{
    const iam_instance_data* inst = BlendedInstance(instance_id);
    return inst != nullptr && out != nullptr && ReadBlendedVector(inst->blended_vec4, channel, out);
}

// Uses no layer state; the colours are blended directly by iam_lerp_color.
ImVec4 iam_get_blended_color(ImVec4 a, ImVec4 b, float t, int color_space)
{
    return iam_lerp_color(a, b, t, color_space);
}
