/*
 * Turns what moves on the window into a wait between frames, and tells whether a frame draws the
 * same picture as the one shown. MotionOf adds recent input, a drag or resize and smoothed
 * scrolling to the screens' own motion; FrameIntervalMs maps that motion to an interval and
 * IsWindowStill to the flag the screens read. DrawDataFingerprint and HasTextureRequests let the
 * presenter skip a swap when the draw data hashes the same and no texture work is pending.
 */
#include "app/idle_frames.h"

#include "imgui_internal.h"

#include <algorithm>
#include <cstdint>

WindowMotion MotionOf(const StillnessInputs& inputs)
{
    WindowMotion motion = inputs.screens;
    // Example: an event at tick 10000 keeps input-driven motion until tick 10699; from 10700 the
    // screens' own flags decide.
    if (inputs.chromeMoving || inputs.scrolling || inputs.now < inputs.lastEvent + kInputSettleMs)
        motion.inputDriven = true;
    return motion;
}

std::optional<std::uint64_t> FrameIntervalMs(const WindowMotion& motion, bool focused)
{
    if (motion.inputDriven)
        return kFrameIntervalMs;
    if (motion.decorative)
        return std::min(focused ? kDecorativeFocusedIntervalMs : kDecorativeUnfocusedIntervalMs,
                        motion.progress ? kProgressIntervalMs : UINT64_MAX);
    if (motion.progress)
        return kProgressIntervalMs;
    return std::nullopt;
}

bool IsWindowStill(const WindowMotion& motion)
{
    return !motion.decorative && !motion.inputDriven;
}

namespace {

ImU32 HashBytes(const void* data, size_t size, ImU32 seed)
{
    // An empty buffer returns the seed as it is, so an empty list's Data is never hashed.
    return size == 0 ? seed : ImHashData(data, size, seed);
}

} // namespace

std::uint64_t DrawDataFingerprint(const ImDrawData* drawData)
{
    // Missing or invalid draw data always gives 0.
    if (!drawData || !drawData->Valid)
        return 0;
    // Two 32-bit hashes with different seeds make the 64-bit fingerprint.
    ImU32 low = 0x9E3779B9u;
    ImU32 high = 0x85EBCA6Bu;
    // high's seed has low's new value mixed in, so the two halves are not the same hash repeated.
    const auto add = [&](const void* data, size_t size) {
        low = HashBytes(data, size, low);
        high = HashBytes(data, size, high ^ low);
    };
    add(&drawData->DisplayPos, sizeof(drawData->DisplayPos));
    add(&drawData->DisplaySize, sizeof(drawData->DisplaySize));
    add(&drawData->FramebufferScale, sizeof(drawData->FramebufferScale));
    for (const ImDrawList* list : drawData->CmdLists)
    {
        add(list->VtxBuffer.Data, static_cast<size_t>(list->VtxBuffer.size_in_bytes()));
        add(list->IdxBuffer.Data, static_cast<size_t>(list->IdxBuffer.size_in_bytes()));
        for (const ImDrawCmd& command : list->CmdBuffer)
        {
            // (the texture reference as recorded: its id may not exist before the renderer has run)
            add(&command.ClipRect, sizeof(command.ClipRect));
            add(&command.TexRef, sizeof(command.TexRef));
            add(&command.VtxOffset, sizeof(command.VtxOffset));
            add(&command.IdxOffset, sizeof(command.IdxOffset));
            add(&command.ElemCount, sizeof(command.ElemCount));
            // (a callback draws something the vertices do not show: never the same picture twice)
            if (command.UserCallback)
            {
                // A function-static counter raised for each callback met, so a frame with a
                // callback never matches an earlier fingerprint.
                static std::uint64_t s_unique = 0;
                ++s_unique;
                add(&s_unique, sizeof(s_unique));
            }
        }
    }
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

bool HasTextureRequests(const ImDrawData* drawData)
{
    if (!drawData || !drawData->Textures)
        return false;
    // Any texture in a state other than OK or Destroyed counts as work for the renderer.
    for (const ImTextureData* texture : *drawData->Textures)
        if (texture->Status != ImTextureStatus_OK && texture->Status != ImTextureStatus_Destroyed)
            return true;
    return false;
}
