// The web page backend: shows the core's screen of palette indices on a 640 x 480 <canvas>,
// scaled up by CSS, and turns the page's key, pointer and touch events into the console bytes
// and pointer events that readkey() reads. The program waits for them suspended through
// Asyncify, so a waiting page runs no code at all. The only file of the project that sees
// Emscripten.
#include "backend.h"
#include "graphics.h"
#include "key_table.h"
#include "palette.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdio>

constexpr int kDomCodeSize = 32;

// Set by the page when Ctrl, Alt or Meta is held without AltGr: a shortcut, not typing.
constexpr int kModifierShortcut = 1;

struct WebPageState {
    bool open;
    char dom_code[kDomCodeSize]; // KeyboardEvent.code of the key being handled
};

static WebPageState g_page;

// Finds the page's canvas (Module.canvas, else the first <canvas>, else a new one), gives it a
// 640 x 480 bitmap in black, keeps it at the largest whole scale that fits the window, and
// attaches the input listeners; 0 if the browser has no 2D canvas.
EM_JS(int, AttachToPage,
      (const std::uint32_t *palette, int colour_count, int width, int height, char *code_buffer,
       int code_size, int pushed_result, int full_result, int max_wheel_notches),
      {
          var canvas = Module['canvas'] || document.querySelector('canvas');
          if (!canvas) {
              canvas = document.createElement('canvas');
              document.body.appendChild(canvas);
          }
          var context = canvas.getContext('2d', {alpha : false});
          if (!context)
              return 0;
          canvas.width = width;
          canvas.height = height;
          canvas.style.imageRendering = 'pixelated';
          canvas.style.touchAction = 'none';
          canvas.style.display = 'block';
          context.fillStyle = '#000';
          context.fillRect(0, 0, width, height);

          var screen = {
              canvas : canvas,
              context : context,
              image : context.createImageData(width, height),
              width : width,
              height : height,
              colours : new Uint32Array(colour_count),
              wake : null,
              listeners : [],
              pending : []
          };
          screen.rgba = new Uint32Array(screen.image.data.buffer);
          for (var i = 0; i < colour_count; i++) {
              var rgb = HEAPU32[(palette >> 2) + i];
              screen.colours[i] =
                  0xFF000000 | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
          }
          Module['webScreen'] = screen;

          // The page's own queue: each entry offers one event to the program and answers
          // with the core's PushResult; an event the core has no room for waits here.
          screen.drain = function()
          {
              var pushed = false;
              while (screen.pending.length > 0) {
                  var result = screen.pending[0]();
                  if (result == full_result)
                      break;
                  screen.pending.shift();
                  if (result == pushed_result)
                      pushed = true;
              }
              return pushed;
          };
          function offer(push)
          {
              screen.pending.push(push);
              if (screen.drain() && screen.wake) {
                  var resume = screen.wake;
                  screen.wake = null;
                  canvas.dataset.waiting = 'no';
                  resume();
              }
          }
          function listen(target, type, handler)
          {
              var options = {passive : false};
              target.addEventListener(type, handler, options);
              screen.listeners.push([ target, type, handler, options ]);
          }
          function fit()
          {
              var fits = Math.min(window.innerWidth / width, window.innerHeight / height);
              var scale = fits >= 1 ? Math.floor(fits) : fits;
              canvas.style.width = width * scale + 'px';
              canvas.style.height = height * scale + 'px';
          }
          function picture(event)
          {
              var box = canvas.getBoundingClientRect();
              return [
                  Math.floor((event.clientX - box.left) * width / box.width),
                  Math.floor((event.clientY - box.top) * height / box.height)
              ];
          }
          function pointer(exported, event, detail)
          {
              var at = picture(event);
              offer(function() { return exported(at[0], at[1], detail); });
          }
          function storeCode(code)
          {
              var n = Math.min(code.length, code_size - 1);
              for (var i = 0; i < n; i++)
                  HEAPU8[code_buffer + i] = code.charCodeAt(i) & 0x7F;
              HEAPU8[code_buffer + n] = 0;
          }
          // Tab moves the focus on from the canvas, so that no keyboard user is kept there.
          var kBrowserKeys = [ 'F5', 'F11', 'F12', 'Tab' ];
          fit();
          listen(window, 'resize', fit);
          listen(
              window, 'keydown', function(event) {
                  if (event.isComposing)
                      return;
                  var code = event.code || "";
                  var character = event.key.length == 1 ? event.key.charCodeAt(0) : 0;
                  var shortcut = (event.ctrlKey || event.altKey || event.metaKey) &&
                                 !event.getModifierState('AltGraph');
                  var modifiers = shortcut ? 1 : 0;
                  storeCode(code);
                  if (!_WebKeyGivesBytes(character, modifiers))
                      return;
                  // Reloading, full screen, the developer tools and Tab stay the browser's.
                  if (kBrowserKeys.indexOf(code) < 0)
                      event.preventDefault();
                  offer(function() {
                      storeCode(code);
                      return _WebKeyDown(character, modifiers);
                  });
              });
          listen(
              canvas, 'pointerdown', function(event) {
                  event.preventDefault();
                  canvas.setPointerCapture(event.pointerId);
                  pointer(_WebPointerPress, event, event.button);
              });
          listen(
              canvas, 'pointerup',
              function(event) { pointer(_WebPointerRelease, event, event.button); });
          listen(
              canvas, 'pointercancel', function(event) {
                  // A touch the browser took over for itself ends like a lifted finger.
                  if (event.pointerType == 'touch')
                      pointer(_WebPointerRelease, event, 0);
              });
          listen(
              canvas, 'pointermove', function(event) {
                  // A button pressed or released while another is held comes as a move
                  // with that button in event.button.
                  if (event.button < 0)
                      pointer(_WebPointerMotion, event, event.buttons);
                  else if (_WebButtonHeld(event.button, event.buttons))
                      pointer(_WebPointerPress, event, event.button);
                  else
                      pointer(_WebPointerRelease, event, event.button);
              });
          listen(
              canvas, 'wheel', function(event) {
                  event.preventDefault();
                  if (event.deltaY == 0)
                      return;
                  // A notch is 100 pixels or 3 lines of scrolling; a page is one notch. The
                  // count is bounded here, where it is made, so that it reaches the program's
                  // int whole and keeps its sign.
                  var notches = 1;
                  if (event.deltaMode == 0)
                      notches = Math.max(1, Math.round(Math.abs(event.deltaY) / 100));
                  else if (event.deltaMode == 1)
                      notches = Math.max(1, Math.round(Math.abs(event.deltaY) / 3));
                  if (!(notches <= max_wheel_notches))
                      notches = max_wheel_notches;
                  pointer(_WebPointerWheel, event, event.deltaY < 0 ? notches : -notches);
              });
          listen(
              canvas, 'contextmenu', function(event) { event.preventDefault(); });
          return 1;
      });

// Detaches the listeners and hides the canvas, as closing the screen leaves graphics.
EM_JS(void, DetachFromPage, (), {
    var screen = Module['webScreen'];
    if (!screen)
        return;
    screen.listeners.forEach(function(l) { l[0].removeEventListener(l[1], l[2], l[3]); });
    screen.canvas.style.display = 'none';
    Module['webScreen'] = null;
});

// Converts the rectangle of screen indices to canvas colours and paints only that rectangle.
EM_JS(void, PaintRect, (const std::uint8_t *indices, int left, int top, int width, int height), {
    var screen = Module['webScreen'];
    var rgba = screen.rgba;
    var colours = screen.colours;
    var mask = colours.length - 1;
    for (var y = top; y < top + height; y++) {
        var i = y * screen.width + left;
        var end = i + width;
        for (; i < end; i++)
            rgba[i] = colours[HEAPU8[indices + i] & mask];
    }
    screen.context.putImageData(screen.image, 0, 0, left, top, width, height);
});

// Suspends the program until a page event has been offered to the core; meanwhile the canvas
// says so in data-waiting, for whoever needs to know that the picture is complete.
EM_ASYNC_JS(void, WaitForPageEvent, (), {
    var screen = Module['webScreen'];
    await new Promise(function(resolve) {
        screen.wake = resolve;
        screen.canvas.dataset.waiting = 'yes';
    });
});

// Offers the page's queued events to the core for as long as it takes them.
EM_JS(int, DrainPageEvents, (), {
    var screen = Module['webScreen'];
    return screen && screen.drain() ? 1 : 0;
});

// A key press as the page sees it: the shared table's key of KeyboardEvent.code (in
// g_page.dom_code), and the character of KeyboardEvent.key (0 if it is not a single one).
// A keypad key that types a digit has Num Lock on; a shortcut types no text.
static PushResult TranslateKey(int character, int modifiers, bool push)
{
    bool types_text = IsTextCharacter(character) && (modifiers & kModifierShortcut) == 0;
    const ConsoleKey *key = FindConsoleKeyByDomCode(g_page.dom_code);
    bool gives_key = key != nullptr && !(key->needs_num_lock_off && types_text);
    if (!push)
        return gives_key || types_text ? kPushed : kNothingToPush;
    if (gives_key)
        return PushConsoleKey(*key, types_text);
    if (!types_text)
        return kNothingToPush;
    const char text[2] = {char(character), '\0'};
    return PushText(text);
}

// Called by the page for each key press, to ask whether the key gives bytes (the page then
// keeps the browser's own action from it).
extern "C" EMSCRIPTEN_KEEPALIVE int WebKeyGivesBytes(int character, int modifiers)
{
    return g_page.open && TranslateKey(character, modifiers, false) == kPushed;
}

// Called by the page to hand over a key press; a PushResult.
extern "C" EMSCRIPTEN_KEEPALIVE int WebKeyDown(int character, int modifiers)
{
    if (!g_page.open)
        return kNothingToPush;
    return TranslateKey(character, modifiers, true);
}

// The core's buttons by the page's MouseEvent.button (0 left, 1 middle, 2 right) and the
// bit of each in MouseEvent.buttons (1 left, 4 middle, 2 right).
struct PageButton {
    int button;
    int held_bit;
};
static const PageButton kPageButtons[] = {
    {kPointerLeft, 1}, {kPointerMiddle, 4}, {kPointerRight, 2}};
constexpr int kPageButtonCount = int(sizeof kPageButtons / sizeof kPageButtons[0]);

static int PushPointer(int action, int x, int y, int buttons, int wheel)
{
    if (!g_page.open)
        return kNothingToPush;
    return PushPointerEvent(PointerEvent{action, x, y, buttons, wheel});
}

// Called by the page for pointer and touch events, in picture coordinates; a PushResult.
extern "C" EMSCRIPTEN_KEEPALIVE int WebPointerPress(int x, int y, int page_button)
{
    if (page_button < 0 || page_button >= kPageButtonCount)
        return kNothingToPush;
    return PushPointer(kPointerPress, x, y, kPageButtons[page_button].button, 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE int WebPointerRelease(int x, int y, int page_button)
{
    if (page_button < 0 || page_button >= kPageButtonCount)
        return kNothingToPush;
    return PushPointer(kPointerRelease, x, y, kPageButtons[page_button].button, 0);
}

// Whether MouseEvent.buttons holds the button of MouseEvent.button.
extern "C" EMSCRIPTEN_KEEPALIVE int WebButtonHeld(int page_button, int page_buttons)
{
    if (page_button < 0 || page_button >= kPageButtonCount)
        return 0;
    return (page_buttons & kPageButtons[page_button].held_bit) != 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int WebPointerMotion(int x, int y, int page_buttons)
{
    int held = 0;
    for (const PageButton &b : kPageButtons)
        if (page_buttons & b.held_bit)
            held |= 1 << (b.button - 1);
    return PushPointer(kPointerMotion, x, y, held, 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE int WebPointerWheel(int x, int y, int notches)
{
    return PushPointer(kPointerWheel, x, y, 0, notches);
}

bool BackendOpen(char *reason, std::size_t reason_size)
{
    g_page = WebPageState{};
    if (!AttachToPage(kVgaPalette, kColourCount, kScreenWidth, kScreenHeight, g_page.dom_code,
                      kDomCodeSize, kPushed, kQueueFull, kMaxWheelNotches)) {
        std::snprintf(reason, reason_size, "this browser cannot draw on a 2D canvas");
        return false;
    }
    g_page.open = true;
    return true;
}

void BackendClose(void)
{
    if (!g_page.open)
        return;
    DetachFromPage();
    g_page.open = false;
}

void BackendPresent(const ScreenRect &changed)
{
    int left = changed.left < 0 ? 0 : changed.left;
    int top = changed.top < 0 ? 0 : changed.top;
    int right = changed.right >= kScreenWidth ? kScreenWidth - 1 : changed.right;
    int bottom = changed.bottom >= kScreenHeight ? kScreenHeight - 1 : changed.bottom;
    if (!g_page.open || left > right || top > bottom)
        return;
    PaintRect(ScreenPixels(), left, top, right - left + 1, bottom - top + 1);
}

// Page events run only while the program is suspended here, and are offered to the core as
// they come; those it had no room for are offered again on every pump.
void BackendPumpEvents(bool wait)
{
    if (!g_page.open) {
        // A closed page gives no events, and the wait could never end.
        if (wait)
            PushCloseRequest();
        return;
    }
    if (!DrainPageEvents() && wait)
        WaitForPageEvent();
}
