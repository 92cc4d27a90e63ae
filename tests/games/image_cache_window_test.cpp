// The image cache's OpenGL side in a real OpenGL 3.3 core context (an X display; Xvfb under `make test`):
// pictures become RGBA textures of the right size, deleted textures are gone, Clear releases them.

#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>

#include "games/image_cache.h"
#include "support/demo_catalogue.h"
#include "support/temp_dir.h"

namespace {

// Each test gets a fresh SDL video subsystem, a hidden 64 by 64 window and an OpenGL 3.3 core
// context that SDL_GL_CreateContext makes current, so the bare gl calls here and inside ImageCache
// have a context to act on.
class ImageCacheWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        // These attributes must be set before the window and context are created, because they
        // decide which context SDL_GL_CreateContext returns.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window = SDL_CreateWindow("image cache", 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
    }

    // The context goes before its window, then SDL itself; the null checks cover a SetUp that
    // stopped at a failed ASSERT.
    void TearDown() override
    {
        if (context)
            SDL_GL_DestroyContext(context);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // Reads the size of mip level 0 by binding the texture to GL_TEXTURE_2D, so it leaves that
    // texture bound.
    static ImageSize TextureSize(std::uint32_t texture)
    {
        GLint width = 0, height = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        return {width, height};
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    testing_support::TempDir temp;
};

TEST_F(ImageCacheWindowTest, PicturesBecomeTexturesOfTheirSize)
{
    testing_support::WriteFile(temp / "header.png", testing_support::MakeDemoPng(460, 215, 0x3A6EA5));
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // The backend's reported limit must equal the driver's GL_MAX_TEXTURE_SIZE in this same
    // context.
    EXPECT_EQ(OpenGlTextureBackend().maxTextureSize(), maxSize);

    ImageCache cache;
    // Only header.png exists, so a nonzero name shows that the picture is found when the extension
    // is left off.
    const std::uint32_t texture = cache.LoadTexture((temp / "header").string());
    ASSERT_NE(texture, 0u);
    EXPECT_TRUE(glIsTexture(texture));
    const ImageSize size = TextureSize(texture);
    EXPECT_EQ(size.width, 460);
    EXPECT_EQ(size.height, 215);
    // The upload and the size queries must raise no GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The pixels arrive as RGBA: the demo picture's first pixel is its light frame, fully opaque.
    std::vector<std::uint8_t> pixels(460 * 215 * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Alignment 1 packs rows with no padding, so the read fills exactly 460 * 215 * 4 = 395,600
    // bytes of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Byte 3 is the alpha of the first pixel.
    EXPECT_EQ(pixels[3], 255);

    const std::uint32_t other = cache.LoadTexture((temp / "header.png").string());
    ASSERT_NE(other, 0u);
    // Loading the same file under its full name gives a second, separate texture.
    EXPECT_NE(other, texture);
    // A deleted name is no longer a texture to glIsTexture.
    cache.DeleteTexture(other);
    EXPECT_FALSE(glIsTexture(other));
    // Clear releases the texture that is still held.
    cache.Clear();
    EXPECT_FALSE(glIsTexture(texture));
}

} // namespace
