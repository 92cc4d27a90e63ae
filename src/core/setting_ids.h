// The stored theme numbers and the language numbers, with what a number says about its theme or
// language. Plain values only, so that code that never draws (the configuration store, the settings
// download) can name them without the drawing library.
#pragma once

#include <string>
#include <string_view>

// The stored theme number ("theme" in config.json), in the order the settings combo lists the themes.
enum ThemeId : int
{
    ThemeId_Dark = 0,
    ThemeId_Light,
    ThemeId_Blue,
    ThemeId_Green,
    ThemeId_Red,
    ThemeId_Purple,
    ThemeId_Orange,
    ThemeId_Gray,
    ThemeId_Discord,
    ThemeId_GradientBlue,
    ThemeId_GradientSunset,
    ThemeId_GradientOcean,
    ThemeId_GradientMonoRed,
    ThemeId_GradientMonoGreen,
    ThemeId_GradientMonoPurple,
    ThemeId_GradientMixedCyanOrange,
    ThemeId_GradientMixedPinkLime,
    ThemeId_GradientCrimsonGold,
    ThemeId_Rainbow,
    ThemeId_Shifting,
    ThemeId_Custom,
    ThemeId_COUNT
};

inline constexpr int kLastThemeId = ThemeId_Custom;

// Whether `theme` is one of the stored theme numbers (0..kLastThemeId); any other number is ignored
// where it is read.
constexpr bool IsThemeId(long long theme)
{
    return theme >= ThemeId_Dark && theme <= kLastThemeId;
}

// Themes from Discord to Shifting draw a four-corner gradient behind a transparent window; Shifting
// cycles its hues.
constexpr bool IsGradientTheme(int theme)
{
    return theme >= ThemeId_Discord && theme <= ThemeId_Shifting;
}

// The language setting ("language" in config.json and in the back end's settings) is a number in memory:
// 1 is Russian, anything else English.
enum LanguageId : int
{
    LanguageId_English = 0,
    LanguageId_Russian = 1,
};

// The language pack code of a language number: "ru" for 1, "en" for anything else.
inline std::string LanguageCodeFromId(int id)
{
    return id == LanguageId_Russian ? "ru" : "en";
}

// The language number of a pack code: 1 for "ru", 0 for anything else.
inline int LanguageIdFromCode(std::string_view code)
{
    return code == "ru" ? LanguageId_Russian : LanguageId_English;
}
