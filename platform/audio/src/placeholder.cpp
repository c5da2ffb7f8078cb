// The audio layer's sources go here.
namespace audio {
}
