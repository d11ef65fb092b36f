// SDL and its companion libraries, opened at their first call. Together they
// pull in the X11, Wayland, sound-server, font and picture-format libraries,
// none of which a headless run uses, so only a window, a picture or a sound
// loads them.

#include "engine/sharedlibrary.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

namespace {
// The numbered name is the file a plain runtime install provides; the unnumbered libSDL2.so link
// normally comes with the development package. The object is private to this source file and the
// rows below share it, so a forwarder for a further SDL function has to be added here, where `sdl`
// can be named.
engine::SharedLibrary sdl("libSDL2-2.0.so.0");
// The picture library works on SDL's own types, so one load crosses both libraries: the stream
// comes from SDL_RWFromFile or SDL_RWFromConstMem through `sdl`, is decoded through this object,
// and the resulting surface goes back to SDL_FreeSurface through `sdl` again. Of the loaders below
// only IMG_Load_RW takes a freesrc flag; the PNG, JPG and BMP ones leave the stream open, and the
// caller ends it with SDL_RWclose.
engine::SharedLibrary sdlImage("libSDL2_image-2.0.so.0");
// TTF_Init has to succeed before TTF_OpenFont, and fonts have to be closed before TTF_Quit;
// nothing in the rows arranges that, so the order rests on the caller. TTF_RenderUTF8_Blended
// returns a new SDL_Surface, which the caller frees through `sdl`.
engine::SharedLibrary sdlTtf("libSDL2_ttf-2.0.so.0");
}  // namespace

// A row names the library object, the function, its typed parameters and the same parameters as
// bare arguments. Both lists sit in parentheses so that their commas reach the macro inside one
// argument each. The bare names must keep the declared order: two swapped ints, such as w and h in
// SDL_CreateWindow, would still compile. IMG_GetError, TTF_GetError, SDL_LoadWAV and SDL_SaveBMP
// need no row, since the SDL2 headers define them as macros over SDL_GetError, SDL_LoadWAV_RW and
// SDL_SaveBMP_RW, which have one.
TRAMLINE_FORWARD(sdl, SDL_GetError, (void), ())
TRAMLINE_FORWARD(sdl, SDL_SetHint, (const char* name, const char* value), (name, value))
TRAMLINE_FORWARD(sdl, SDL_ResetHint, (const char* name), (name))
TRAMLINE_FORWARD(sdl, SDL_InitSubSystem, (Uint32 flags), (flags))
TRAMLINE_FORWARD(sdl, SDL_QuitSubSystem, (Uint32 flags), (flags))
TRAMLINE_FORWARD(sdl, SDL_WasInit, (Uint32 flags), (flags))
TRAMLINE_FORWARD(sdl, SDL_GetPerformanceCounter, (void), ())
TRAMLINE_FORWARD(sdl, SDL_GetPerformanceFrequency, (void), ())
TRAMLINE_FORWARD(sdl, SDL_PollEvent, (SDL_Event * event), (event))
TRAMLINE_FORWARD(sdl, SDL_PushEvent, (SDL_Event * event), (event))
TRAMLINE_FORWARD(sdl, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))
TRAMLINE_FORWARD(sdl, SDL_DisableScreenSaver, (void), ())
TRAMLINE_FORWARD(sdl, SDL_EnableScreenSaver, (void), ())
TRAMLINE_FORWARD(sdl, SDL_SetClipboardText, (const char* text), (text))
TRAMLINE_FORWARD(sdl, SDL_GetCurrentVideoDriver, (void), ())
TRAMLINE_FORWARD(sdl, SDL_GetCurrentAudioDriver, (void), ())

TRAMLINE_FORWARD(sdl, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
                 (title, x, y, w, h, flags))
TRAMLINE_FORWARD(sdl, SDL_DestroyWindow, (SDL_Window * window), (window))
TRAMLINE_FORWARD(sdl, SDL_GetWindowFlags, (SDL_Window * window), (window))
TRAMLINE_FORWARD(sdl, SDL_GetWindowID, (SDL_Window * window), (window))
TRAMLINE_FORWARD(sdl, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
TRAMLINE_FORWARD(sdl, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))

TRAMLINE_FORWARD(sdl, SDL_GameControllerOpen, (int index), (index))
TRAMLINE_FORWARD(sdl, SDL_GameControllerClose, (SDL_GameController * controller), (controller))
TRAMLINE_FORWARD(sdl, SDL_GameControllerName, (SDL_GameController * controller), (controller))
TRAMLINE_FORWARD(sdl, SDL_GameControllerGetJoystick, (SDL_GameController * controller), (controller))
TRAMLINE_FORWARD(sdl, SDL_JoystickInstanceID, (SDL_Joystick * joystick), (joystick))

TRAMLINE_FORWARD(sdl, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value))
TRAMLINE_FORWARD(sdl, SDL_GL_CreateContext, (SDL_Window * window), (window))
TRAMLINE_FORWARD(sdl, SDL_GL_DeleteContext, (SDL_GLContext context), (context))
TRAMLINE_FORWARD(sdl, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context))
TRAMLINE_FORWARD(sdl, SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h), (window, w, h))
TRAMLINE_FORWARD(sdl, SDL_GL_GetProcAddress, (const char* proc), (proc))
TRAMLINE_FORWARD(sdl, SDL_GL_SetSwapInterval, (int interval), (interval))
TRAMLINE_FORWARD(sdl, SDL_GL_SwapWindow, (SDL_Window * window), (window))

TRAMLINE_FORWARD(sdl, SDL_RWFromConstMem, (const void* mem, int size), (mem, size))
TRAMLINE_FORWARD(sdl, SDL_RWFromFile, (const char* file, const char* mode), (file, mode))
TRAMLINE_FORWARD(sdl, SDL_RWclose, (SDL_RWops * context), (context))
TRAMLINE_FORWARD(sdl, SDL_CreateRGBSurfaceWithFormat, (Uint32 flags, int width, int height, int depth, Uint32 format),
                 (flags, width, height, depth, format))
TRAMLINE_FORWARD(sdl, SDL_CreateRGBSurfaceWithFormatFrom,
                 (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
                 (pixels, width, height, depth, pitch, format))
TRAMLINE_FORWARD(sdl, SDL_ConvertSurfaceFormat, (SDL_Surface * src, Uint32 format, Uint32 flags), (src, format, flags))
TRAMLINE_FORWARD(sdl, SDL_FreeSurface, (SDL_Surface * surface), (surface))
TRAMLINE_FORWARD(sdl, SDL_LockSurface, (SDL_Surface * surface), (surface))
TRAMLINE_FORWARD(sdl, SDL_UnlockSurface, (SDL_Surface * surface), (surface))
TRAMLINE_FORWARD(sdl, SDL_SaveBMP_RW, (SDL_Surface * surface, SDL_RWops* dst, int freedst), (surface, dst, freedst))
TRAMLINE_FORWARD(sdl, SDL_LoadWAV_RW,
                 (SDL_RWops * src, int freesrc, SDL_AudioSpec* spec, Uint8** buffer, Uint32* length),
                 (src, freesrc, spec, buffer, length))
TRAMLINE_FORWARD(sdl, SDL_FreeWAV, (Uint8 * buffer), (buffer))
TRAMLINE_FORWARD(sdl, SDL_BuildAudioCVT,
                 (SDL_AudioCVT * cvt, SDL_AudioFormat srcFormat, Uint8 srcChannels, int srcRate, SDL_AudioFormat dstFormat,
                  Uint8 dstChannels, int dstRate),
                 (cvt, srcFormat, srcChannels, srcRate, dstFormat, dstChannels, dstRate))
TRAMLINE_FORWARD(sdl, SDL_ConvertAudio, (SDL_AudioCVT * cvt), (cvt))

TRAMLINE_FORWARD(sdlImage, IMG_Load_RW, (SDL_RWops * src, int freesrc), (src, freesrc))
TRAMLINE_FORWARD(sdlImage, IMG_LoadPNG_RW, (SDL_RWops * src), (src))
TRAMLINE_FORWARD(sdlImage, IMG_LoadJPG_RW, (SDL_RWops * src), (src))
TRAMLINE_FORWARD(sdlImage, IMG_LoadBMP_RW, (SDL_RWops * src), (src))
TRAMLINE_FORWARD(sdlImage, IMG_SavePNG, (SDL_Surface * surface, const char* file), (surface, file))

TRAMLINE_FORWARD(sdlTtf, TTF_Init, (void), ())
TRAMLINE_FORWARD(sdlTtf, TTF_Quit, (void), ())
TRAMLINE_FORWARD(sdlTtf, TTF_OpenFont, (const char* file, int size), (file, size))
TRAMLINE_FORWARD(sdlTtf, TTF_CloseFont, (TTF_Font * font), (font))
TRAMLINE_FORWARD(sdlTtf, TTF_SizeUTF8, (TTF_Font * font, const char* text, int* w, int* h), (font, text, w, h))
TRAMLINE_FORWARD(sdlTtf, TTF_RenderUTF8_Blended, (TTF_Font * font, const char* text, SDL_Color colour),
                 (font, text, colour))

