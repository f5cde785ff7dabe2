#include "host/display/window_host.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "formats/cp437.h"
#include "host/display/sdl_library.h"
#include "host/terminal/console_io.h"
#include "host/terminal/pc_keys.h"
#include "services/pc/adapter.h"
#include "services/pc/keyboard.h"
#include "services/pc/video_bios.h"
#include "services/runtime/program_end.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kFrameInterval = milliseconds(16);  // at most about 60 frames a second
constexpr int kUnlimitedWaitSliceMs = 100;
// The PC's timer: 1,193,182 Hz divided by 65536, about 18.2 ticks a second.
constexpr uint64_t kTimerHz = 1193182;
constexpr uint64_t kTimerDivisor = 65536;

// The keyboard's scan code (set 1) for a key, by its position.
uint8_t PcScanCode(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return ScanCodeOf(uint8_t('a' + (code - SDL_SCANCODE_A)));
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return uint8_t(0x02 + (code - SDL_SCANCODE_1));
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) return uint8_t(kScanF1 + (code - SDL_SCANCODE_F1));
  switch (code) {
    case SDL_SCANCODE_0: return 0x0B;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return kScanBackspace;
    case SDL_SCANCODE_TAB: return kScanTab;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return kScanEnter;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_NONUSHASH: return 0x2B;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: case SDL_SCANCODE_KP_DIVIDE: return 0x35;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_SPACE: return kScanSpace;
    case SDL_SCANCODE_ESCAPE: return kScanEsc;
    case SDL_SCANCODE_F11: return kScanF11;
    case SDL_SCANCODE_F12: return kScanF12;
    case SDL_SCANCODE_HOME: case SDL_SCANCODE_KP_7: return kScanHome;
    case SDL_SCANCODE_UP: case SDL_SCANCODE_KP_8: return kScanUp;
    case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_KP_9: return kScanPageUp;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_KP_4: return kScanLeft;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_KP_6: return kScanRight;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_END: case SDL_SCANCODE_KP_1: return kScanEnd;
    case SDL_SCANCODE_DOWN: case SDL_SCANCODE_KP_2: return kScanDown;
    case SDL_SCANCODE_PAGEDOWN: case SDL_SCANCODE_KP_3: return kScanPageDown;
    case SDL_SCANCODE_INSERT: case SDL_SCANCODE_KP_0: return kScanInsert;
    case SDL_SCANCODE_DELETE: case SDL_SCANCODE_KP_PERIOD: return kScanDelete;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    default: return 0;
  }
}

bool IsKeypadDigit(SDL_Scancode code) {
  return (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_0) || code == SDL_SCANCODE_KP_PERIOD;
}

// Changes of the shown picture: the visible planes, the colours and the mode.
uint64_t ScreenFingerprint() {
  const int height = ShownGraphicsHeight();
  uint64_t h = 1469598103934665603ull ^ uint64_t(height);
  const uint32_t* cell = gAdapter.cell;
  for (int i = 0, n = height * CurrentMode().bytesPerLine; i < n; ++i) h = (h ^ cell[i]) * 1099511628211ull;
  for (int c = 0; c < 16; ++c) {
    const Rgb rgb = ShownColour(uint8_t(c));
    h = (h ^ (uint32_t(rgb.r) << 16 | uint32_t(rgb.g) << 8 | rgb.b)) * 1099511628211ull;
  }
  return h;
}

// The audio library's own error printer (ALSA writes a line to standard error for each device
// it cannot find): replaced by one that says nothing before SDL loads the library, so a machine
// without a sound card keeps a silent bell and a clean terminal.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAudioLibraryMessages() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;
  using SetHandler = int (*)(AlsaErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(IgnoreAlsaError);
  // The library stays loaded with its quiet handler: SDL's own load of it finds this one.
}

// While it lives, standard error goes nowhere: the display libraries SDL tries one after the
// other print their own complaints (Wayland's client library without a runtime folder, for
// one) where SDL's answer already says why no window opens.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(dup(STDERR_FILENO)) {
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || nowhere < 0 || dup2(nowhere, STDERR_FILENO) < 0) Restore();
    if (nowhere >= 0) close(nowhere);
  }
  ~QuietStandardError() { Restore(); }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  int saved_;
};

// SDL's video drivers that show nothing on any screen.
bool ShowsNothing(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

const SdlLibrary* sdl = nullptr;

}  // namespace

std::unique_ptr<WindowHost> OpenWindowHost(int scale, std::string& error) {
  if (!sdl && !(sdl = LoadSdl(error))) return nullptr;
  // The window's pixels go to the display through SDL's own window surface (shared memory on
  // X11), never through an OpenGL context and its renderer threads.
  sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int failed;
  {
    QuietStandardError quiet;
    failed = sdl->Init(SDL_INIT_VIDEO);
  }
  if (failed != 0) {
    error = sdl->GetError();
    return nullptr;
  }
  if (ShowsNothing(sdl->GetCurrentVideoDriver())) {
    error = std::string("no display: SDL's only video driver is ") + sdl->GetCurrentVideoDriver();
    sdl->Quit();
    return nullptr;
  }
  auto host = std::make_unique<WindowHost>();
  scale = std::clamp(scale, 1, 8);
  host->window = sdl->CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kShownWidth * scale,
                                   kShownHeight * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (!host->window) {
    error = sdl->GetError();
    return nullptr;  // the destructor gives back what was made
  }
  host->start = host->lastPresent = host->waitStart = Clock::now();
  return host;
}

WindowHost::~WindowHost() {
  if (audioDevice) sdl->CloseAudioDevice(audioDevice);
  if (picture) sdl->FreeSurface(picture);
  if (window) sdl->DestroyWindow(window);
  sdl->Quit();
}

uint32_t WindowHost::TimerTicks() {
  PresentIfDue();
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  return uint32_t(uint64_t(elapsed) * kTimerHz / kTimerDivisor / 1000000u);
}

// When the tick count reaches `tick` (as TimerTicks counts them from the start).
Clock::time_point WindowHost::TickTime(uint64_t tick) const {
  return start + std::chrono::microseconds((tick * kTimerDivisor * 1000000u + kTimerHz - 1) / kTimerHz);
}

void WindowHost::Present(bool force) {
  if (!shown) return;
  SDL_Surface* surface = sdl->GetWindowSurface(window);
  if (!surface) return;
  const int width = surface->w, height = surface->h;
  const int scale = std::max(1, std::min(width / kShownWidth, height / kShownHeight));
  const bool resized = width != surfaceWidth || height != surfaceHeight;
  const uint64_t fingerprint = ScreenFingerprint();
  if (!force && !resized && fingerprint == presentedFingerprint && scale == pictureScale) return;
  if (scale != pictureScale || !picture) {
    if (picture) sdl->FreeSurface(picture);
    pixels.assign(size_t(kShownWidth * scale) * size_t(kShownHeight * scale), 0);
    picture = sdl->CreateRGBSurfaceWithFormatFrom(pixels.data(), kShownWidth * scale, kShownHeight * scale, 32,
                                                  kShownWidth * scale * 4, SDL_PIXELFORMAT_RGB888);
    pictureScale = picture ? scale : 0;
    if (!picture) return;
  }
  ReadShownScreen(*screen);
  ScaleShownScreen(*screen, scale, pixels.data(), kShownWidth * scale);
  // A new or resized window surface holds no picture yet: black around the centred area.
  if (resized) sdl->FillRect(surface, nullptr, 0);
  SDL_Rect target{(width - kShownWidth * scale) / 2, (height - kShownHeight * scale) / 2, kShownWidth * scale,
                  kShownHeight * scale};
  if (sdl->UpperBlit(picture, nullptr, surface, &target) != 0) return;
  sdl->UpdateWindowSurface(window);
  surfaceWidth = width, surfaceHeight = height;
  presentedFingerprint = fingerprint;
  mustPresent = false;
  lastPresent = Clock::now();
}

void WindowHost::PresentIfDue() {
  if (shown && Clock::now() - lastPresent >= kFrameInterval) Present(mustPresent);
}

bool WindowHost::HandleEvent(const SDL_Event& event, WaitKind kind) {
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window ends the program as its normal end does; at "Hit any key" the
      // close is the key, so the error's exit code stays.
      if (kind == WaitKind::AnyKey) {
        KeyboardEvent(CharacterKey(0x0D));
        return true;
      }
      EndProgram();
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_SHOWN || event.window.event == SDL_WINDOWEVENT_RESTORED)
        mustPresent = true;
      return false;
    case SDL_TEXTINPUT: {
      if (lastDownWasCombination) {
        lastDownWasCombination = false;
        return false;
      }
      bool delivered = false;
      const std::string_view text(event.text.text);
      for (size_t pos = 0; pos < text.size();) {
        char32_t codePoint = 0;
        const size_t length = DecodeUtf8(text, pos, codePoint);
        if (length == 0) break;
        pos += length;
        const auto character = Cp437FromUnicode(codePoint);
        if (!character || *character < 0x20 || *character == 0x7F) continue;
        KeyEvent key = CharacterKey(*character);
        if (pendingScanCode) key.scanCode = pendingScanCode;
        KeyboardEvent(key);
        delivered = true;
      }
      pendingScanCode = 0;
      return delivered;
    }
    case SDL_KEYDOWN: {
      const SDL_Keysym& k = event.key.keysym;
      const bool ctrl = k.mod & KMOD_CTRL, alt = k.mod & KMOD_ALT, shift = k.mod & KMOD_SHIFT;
      switch (k.sym) {
        case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
          if (event.key.repeat) return false;
          KeyboardEvent({KeyKind::Shift, 0, 0});
          return true;
        default:
          break;
      }
      if (ctrl &&
          (k.sym == SDLK_PAUSE || k.sym == SDLK_CANCEL || k.scancode == SDL_SCANCODE_PAUSE || k.sym == SDLK_c)) {
        lastDownWasCombination = true;
        KeyboardEvent({KeyKind::CtrlBreak, 0, 0});
        return true;
      }
      const uint8_t scan = PcScanCode(k.scancode);
      lastDownWasCombination = false;
      KeyEvent key{};
      switch (k.scancode) {
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: key = {KeyKind::Key, 0x0D, kScanEnter}; break;
        case SDL_SCANCODE_ESCAPE: key = {KeyKind::Key, 0x1B, kScanEsc}; break;
        case SDL_SCANCODE_BACKSPACE: key = {KeyKind::Key, 0x08, kScanBackspace}; break;
        case SDL_SCANCODE_TAB: key = shift ? ExtendedKey(kScanTab) : KeyEvent{KeyKind::Key, 0x09, kScanTab}; break;
        default:
          if (scan == 0) return false;
          if (ctrl && k.sym >= SDLK_a && k.sym <= SDLK_z) {
            key = {KeyKind::Key, uint8_t(k.sym - SDLK_a + 1), scan};
          } else if (alt) {
            key = ExtendedKey(scan);
          } else if (sdl->GetKeyFromScancode(k.scancode) >= 0x20 && sdl->GetKeyFromScancode(k.scancode) < 0x7F) {
            pendingScanCode = scan;  // a key with a character: typed by its text event
            return false;
          } else if (IsKeypadDigit(k.scancode) && (k.mod & KMOD_NUM)) {
            pendingScanCode = scan;
            return false;
          } else if (scan == 0x37 || scan == 0x4A || scan == 0x4E ||
                     (scan == 0x35 && k.scancode == SDL_SCANCODE_KP_DIVIDE)) {
            pendingScanCode = scan;  // the keypad's operators type their character
            return false;
          } else {
            key = ExtendedKey(scan);
          }
          if (ctrl || alt) lastDownWasCombination = true;
          break;
      }
      KeyboardEvent(key);
      return true;
    }
    default:
      return false;
  }
}

void WindowHost::AwaitInput(WaitKind kind, bool hasDeadline, uint32_t untilTick) {
  PresentIfDue();
  // The short moment before "Hit any key" is read throws keys away: the script keeps its next
  // key for the wait that follows.
  const bool takesScriptKeys = !(kind == WaitKind::AnyKey && hasDeadline);
  const auto scriptKeyDue = [&] {
    return takesScriptKeys && nextKey < script.size() && Clock::now() >= waitStart + milliseconds(keyDelayMs);
  };
  const auto pressScriptKey = [&] {
    KeyboardEvent(script[nextKey++]);
    waitStart = Clock::now();
  };
  if (scriptKeyDue()) return pressScriptKey();
  // A keyboard poll that found no key again (the program polls in a loop and does nothing
  // between its polls) sleeps in the event wait until a key or the next timer tick: nothing the
  // program can see changes before then. The first poll of a wait only takes the events in.
  const bool pollsAgain = kind == WaitKind::KeyPoll && pollsThisWait++ > 0;
  for (;;) {
    PresentIfDue();
    const auto now = Clock::now();
    auto wake = now + milliseconds(kUnlimitedWaitSliceMs);
    const uint32_t ticks = TimerTicks();
    if (kind == WaitKind::KeyPoll) wake = pollsAgain ? TickTime(uint64_t(ticks) + 1) : now;
    if (hasDeadline) {
      const int32_t ticksLeft = int32_t(untilTick - ticks);
      if (ticksLeft <= 0) return;
      wake = std::min(wake, TickTime(uint64_t(ticks) + uint64_t(ticksLeft)));
    }
    if (takesScriptKeys && nextKey < script.size()) wake = std::min(wake, waitStart + milliseconds(keyDelayMs));
    // A picture drawn since the last frame is shown when the next frame is due, not a tick later.
    const auto frameDue = lastPresent + kFrameInterval;
    if (shown && !mustPresent && frameDue > now && ScreenFingerprint() != presentedFingerprint)
      wake = std::min(wake, frameDue);
    const int timeoutMs =
        int(std::clamp<int64_t>(std::chrono::ceil<milliseconds>(wake - now).count(), 0, kUnlimitedWaitSliceMs));
    if (mustPresent) Present(true);
    bool delivered = false;
    SDL_Event event;
    if (!shown && kind != WaitKind::KeyPoll && isatty(STDIN_FILENO)) {
      // The text screen is the terminal: its keys are the keyboard while no window is shown.
      KeyEvent key{};
      if (ReadTerminalKey(timeoutMs, key)) {
        KeyboardEvent(key);
        delivered = true;
      }
    } else if (timeoutMs > 0 ? sdl->WaitEventTimeout(&event, timeoutMs) : sdl->PollEvent(&event)) {
      delivered = HandleEvent(event, kind);
    }
    while (sdl->PollEvent(&event)) delivered = HandleEvent(event, kind) || delivered;
    if (mustPresent) Present(true);
    if (delivered || kind == WaitKind::KeyPoll) return;
    if (hasDeadline && int32_t(untilTick - TimerTicks()) <= 0) return;
    if (scriptKeyDue()) return pressScriptKey();
  }
}

void WindowHost::WaitBegins() {
  TakeSnapshot(snapshots);
  pollsThisWait = 0;
  waitStart = Clock::now();
  Present(mustPresent);
}

void WindowHost::DisplayModeChanging(uint8_t fromMode, uint8_t toMode) {
  if (fromMode != toMode) TakeSnapshot(snapshots);
  if (IsGraphicsMode(toMode) && !shown) {
    sdl->ShowWindow(window);
    sdl->RaiseWindow(window);
    shown = true;
  } else if (!IsGraphicsMode(toMode) && shown) {
    sdl->HideWindow(window);
    shown = false;
  }
  mustPresent = true;
}

void WindowHost::Bell() {
  if (!audioTried) {
    audioTried = true;
    SilenceAudioLibraryMessages();
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = 22050;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 512;
      audioDevice = sdl->OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
      if (audioDevice) sdl->PauseAudioDevice(audioDevice, 0);
    }
  }
  if (!audioDevice || sdl->GetQueuedAudioSize(audioDevice) > 22050) return;
  // The PC speaker's bell: a square wave of about 896 Hz for a quarter of a second.
  int16_t samples[22050 / 4];
  const int halfPeriod = 22050 / (896 * 2);
  for (int i = 0; i < int(std::size(samples)); ++i) samples[i] = (i / halfPeriod) % 2 ? 2500 : -2500;
  sdl->QueueAudio(audioDevice, samples, sizeof samples);
}

void WindowHost::TextScreenWrite(std::string_view bytes) { WriteTextScreen(bytes); }

void WindowHost::TextScreenClear() { ClearTextScreen(); }

void WindowHost::GraphicsTextEcho(std::string_view) {}

bool WindowHost::ConsoleRedirected() { return StandardStreamsRedirected(); }
