// OpenAL and the Ogg Vorbis decoder, opened when a sound device opens or an
// Ogg file is decoded for one: OpenAL brings the sound servers' libraries
// with it, which headless runs never use.

#include "engine/sharedlibrary.h"

#include <AL/al.h>
#include <AL/alc.h>
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace {
// Both handles have internal linkage, so other files reach the libraries through the forwarding
// functions below and not through these objects. The name carries the library's major version and
// no folder: the version ties it to the interface the AL headers declare, and finding the file is
// left to the system's loader.
engine::SharedLibrary openal("libopenal.so.1");
// Supplies the decoder's body, since STB_VORBIS_HEADER_ONLY limits the include above to
// declarations. stb_vorbis_decode_filename allocates the samples with malloc and hands them over
// through output, so its caller has to free them.
engine::SharedLibrary stb("libstb.so.0");
}  // namespace

// Each entry gives the library handle, the function, its typed parameters and then the same
// parameters as bare names. The two lists must agree in count and order; a void list is paired
// with empty parentheses, as for alGetError.
TRAMLINE_FORWARD(openal, alcOpenDevice, (const ALCchar* name), (name))
TRAMLINE_FORWARD(openal, alcCloseDevice, (ALCdevice * device), (device))
TRAMLINE_FORWARD(openal, alcCreateContext, (ALCdevice * device, const ALCint* attributes), (device, attributes))
TRAMLINE_FORWARD(openal, alcDestroyContext, (ALCcontext * context), (context))
TRAMLINE_FORWARD(openal, alcMakeContextCurrent, (ALCcontext * context), (context))
TRAMLINE_FORWARD(openal, alcGetString, (ALCdevice * device, ALCenum param), (device, param))

TRAMLINE_FORWARD(openal, alGetError, (void), ())
TRAMLINE_FORWARD(openal, alGenSources, (ALsizei n, ALuint* sources), (n, sources))
TRAMLINE_FORWARD(openal, alDeleteSources, (ALsizei n, const ALuint* sources), (n, sources))
TRAMLINE_FORWARD(openal, alSourcei, (ALuint source, ALenum param, ALint value), (source, param, value))
TRAMLINE_FORWARD(openal, alSourcef, (ALuint source, ALenum param, ALfloat value), (source, param, value))
TRAMLINE_FORWARD(openal, alSource3f, (ALuint source, ALenum param, ALfloat x, ALfloat y, ALfloat z),
                 (source, param, x, y, z))
TRAMLINE_FORWARD(openal, alGetSourcei, (ALuint source, ALenum param, ALint* value), (source, param, value))
TRAMLINE_FORWARD(openal, alGetSourcef, (ALuint source, ALenum param, ALfloat* value), (source, param, value))
TRAMLINE_FORWARD(openal, alSourcePlay, (ALuint source), (source))
TRAMLINE_FORWARD(openal, alSourcePause, (ALuint source), (source))
TRAMLINE_FORWARD(openal, alSourceStop, (ALuint source), (source))
TRAMLINE_FORWARD(openal, alGenBuffers, (ALsizei n, ALuint* buffers), (n, buffers))
TRAMLINE_FORWARD(openal, alDeleteBuffers, (ALsizei n, const ALuint* buffers), (n, buffers))
TRAMLINE_FORWARD(openal, alBufferData, (ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency),
                 (buffer, format, data, size, frequency))

TRAMLINE_FORWARD(stb, stb_vorbis_decode_filename, (const char* filename, int* channels, int* sample_rate, short** output),
                 (filename, channels, sample_rate, output))
