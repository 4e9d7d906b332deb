// The display test harness: a colour-gradient test pattern for a few frames, then the fire
// timed on a fixed 1680 x 1050 screen for five thousand frames, then a wait for a key.
//
// It works on a plain screen buffer of 1680 x 1050 pixel words and writes the whole buffer
// to the frame-buffer device after every pass. The loop runs through four states:
//   1  gradient test pattern                       11 passes
//   2  clear the screen, set up the fire            1 pass
//   3  one fire step and one fire drawing, timed 5001 passes, a rate line every ten
//   4  release the fire                             1 pass (the last fire frame again)
// so the device receives 5014 frames.
//
// How the fire is laid out: the fire field is an 840 x 262 bitmap record over the first
// 262 rows of the 840-word-wide Raw_buffer (allocated for 1050 rows, all 255 = cold), and it
// is drawn through a 1680 x 262 record of the screen starting at row 786, so every cell is
// two pixels wide and one pixel high and the flames burn in rows 786 to 1047; rows 1048 and
// 1049 and everything above row 786 stay black. Every step feeds new random fuel, and the
// colour table is opaque (alpha 255), as in the show.
//
// The console: the harness reconfigures the same console as the show (FBDEMO_CONSOLE, by
// default /dev/tty1), which prints "Reconf display: Complete"; a console that cannot be
// opened is skipped without a word. The device is FRAMEBUFFER (by default /dev/fb0), opened
// unbuffered so that each pass's one write reaches it whole; the texts still say /dev/fb0.
//
// The end: after the last frame the harness waits for one character on standard input.
// End of input counts as that character (no character can come any more), so a harness
// started with its input closed ends instead of waiting forever.
//
// Exit status: 0 after a normal run; 1 when the screen buffer, the device or the fire's
// buffers cannot be had. Every failure prints its line and releases what was obtained.
#include "gfx_test.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "devices.h"
#include "fire_filter.h"
#include "gfx_lib.h"
#include "gfx_test_internal.h"

namespace harness {
constexpr int32_t Screen_wide = 1680;
constexpr int32_t Screen_height = 1050;
constexpr int32_t Fire_sx = 840;
constexpr int32_t Fire_sy = 1050;
constexpr int32_t FIRE_ROWS = 262;  // rows of the fire field that burn
constexpr int32_t Buffer_Pos = 786 * Screen_wide;
static_assert(Buffer_Pos == 1320480);
static_assert(786 + FIRE_ROWS <= Screen_height && FIRE_ROWS <= Fire_sy);

constexpr size_t SCREEN_WORDS = static_cast<size_t>(Screen_wide) * Screen_height;
constexpr size_t RAW_WORDS = static_cast<size_t>(Fire_sx) * Fire_sy;
}  // namespace harness

namespace {
using namespace harness;

// A record that describes words owned elsewhere; never given to gfx_free_bitmap.
bitmap record_over(int32_t* pixels, int32_t width, int32_t height, int32_t stride) {
    return bitmap{pixels, width, height, stride, -1, 0, 0};
}

void print_ms(const char* format, std::clock_t ticks) {
    std::printf(format, gfx_test_ms(ticks));
}

std::clock_t ticks_since(std::clock_t from) {
    return gfx_test_ticks_between(from, gfx_test_clock());
}

// Turns blanking and the cursor off on the show's console, if it can be opened.
void reconfigure_console() {
    std::FILE* console = fbdemo_open_console("w");
    if (console != nullptr) {
        gfx_init_display(console);
        std::fclose(console);
    }
}
}  // namespace

std::clock_t gfx_test_processor_clock() {
    return std::clock();
}

std::clock_t (*gfx_test_clock)() = gfx_test_processor_clock;

std::clock_t gfx_test_ticks_between(std::clock_t from, std::clock_t to) {
    using unsigned_clock = std::make_unsigned_t<std::clock_t>;
    return static_cast<std::clock_t>(static_cast<unsigned_clock>(to) -
                                     static_cast<unsigned_clock>(from));
}

// Taken in 64 bits: the same whole milliseconds as ticks * 1000 / 1000000 in 32 bits for
// every interval below 2147484 ticks (2.1 s), where that product would overflow.
int32_t gfx_test_ms(std::clock_t ticks) {
    return static_cast<int32_t>((static_cast<int64_t>(ticks) * 1000) / 1000000);
}

void gfx_test_rate_report(std::clock_t& time_10f) {
    const std::clock_t time_diff = ticks_since(time_10f);
    time_10f = gfx_test_clock();
    const int32_t time_10f_ms = gfx_test_ms(time_diff);
    if (time_10f_ms > 0) {
        std::printf("fps: %i\n", 10000 / time_10f_ms);  // ten frames in that many ms
    } else {
        std::printf("fps 10 frame in ms: %i\n", time_10f_ms);
    }
}

// blue = x * 255 / 1680 and green = y * 255 / 1050, red and alpha 0: blue rises from 0 at the
// left edge to 254 at the right, green from 0 at the top to 254 at the bottom. The stride and
// both divisors are the fixed screen's; the parameters only bound the loops, and values
// beyond the screen are taken as the screen's size.
int32_t Test_Screen(int32_t* buffer, int32_t Screen_wide, int32_t Screen_height) {
    const int32_t w = Screen_wide < harness::Screen_wide ? Screen_wide : harness::Screen_wide;
    const int32_t h =
        Screen_height < harness::Screen_height ? Screen_height : harness::Screen_height;
    for (int32_t y = 0; y < h; y++) {
        int32_t* row = buffer + static_cast<ptrdiff_t>(y) * harness::Screen_wide;
        const int32_t green = ((y * 255) / harness::Screen_height) & 0xFF;
        for (int32_t x = 0; x < w; x++) {
            const int32_t blue = ((x * 255) / harness::Screen_wide) & 0xFF;
            row[x] = green * 256 + blue;
        }
    }
    return 1;
}

// Sets the Screen_wide x Screen_height words to 0; here the row stride is the parameter.
int32_t Clear_Buffer(int32_t* buffer, int32_t Screen_wide, int32_t Screen_height) {
    for (int32_t y = 0; y < Screen_height; y++) {
        int32_t* row = buffer + static_cast<ptrdiff_t>(y) * Screen_wide;
        for (int32_t x = 0; x < Screen_wide; x++) {
            row[x] = 0;
        }
    }
    return 1;
}

int gfx_test_main(int args, char** arg) {
    const int32_t debug_print = (args == 2 && std::strcmp(arg[1], "-debug") == 0) ? 1 : 0;

    std::puts("Testi");
    std::printf("Size of int = %i\n", static_cast<int>(sizeof(int32_t)));

    auto* buffer = static_cast<int32_t*>(std::malloc(SCREEN_WORDS * sizeof(int32_t)));
    if (buffer == nullptr) {
        std::puts("Can't alloc buffer");
        return 1;
    }
    std::printf("Frame buffer at %p\n", static_cast<void*>(buffer));

    reconfigure_console();

    std::printf("Open diplay /dev/fb0:\r");
    std::FILE* dst = fbdemo_open_framebuffer();
    if (dst == nullptr) {
        std::puts("Can't open /dev/fb0");
        std::free(buffer);
        return 1;
    }
    std::puts("Open diplay /dev/fb0: Coplete");

    bitmap screen = record_over(buffer, Screen_wide, Screen_height, Screen_wide);
    bitmap fire_area = record_over(buffer + Buffer_Pos, Screen_wide, FIRE_ROWS, Screen_wide);
    bitmap fire_field{};

    std::clock_t time_a = gfx_test_clock();
    std::clock_t time_10f = gfx_test_clock();
    std::clock_t time_diff = 0;
    int32_t demo_state = 1;
    int32_t counter = 0;
    int32_t* Raw_buffer = nullptr;
    int32_t* Fire_ColTable = nullptr;
    int32_t demo_ongoing = 1;
    int status = 0;
    auto go_to_state = [&](int32_t next) {
        demo_state = next;
        counter = 0;
        std::printf("\nGoing to next state: %i", demo_state);
    };

    while (demo_ongoing == 1) {
        switch (demo_state) {
            case 1:
                Test_Screen(buffer, Screen_wide, Screen_height);
                break;
            case 2:
                Clear_Buffer(buffer, Screen_wide, Screen_height);
                Fire_ColTable = Fire_Effect_Generate_ColTable(255);
                if (Fire_ColTable == nullptr) {
                    std::puts("\nCan't alloc colour table");
                    status = 1;
                    break;
                }
                Raw_buffer = static_cast<int32_t*>(std::malloc(RAW_WORDS * sizeof(int32_t)));
                if (Raw_buffer == nullptr) {
                    std::puts("\nCan't alloc raw buffer");
                    status = 1;
                    break;
                }
                std::printf("Raw buffer %p", static_cast<void*>(Raw_buffer));
                for (size_t i = 0; i < RAW_WORDS; i++) {
                    Raw_buffer[i] = 255;
                }
                fire_field = record_over(Raw_buffer, Fire_sx, FIRE_ROWS, Fire_sx);
                break;
            case 3:
                time_a = gfx_test_clock();
                Fire_Effect_Math(&fire_field, 1);
                time_diff = ticks_since(time_a);
                if (debug_print) {
                    print_ms("Math time (ms): %i\n", time_diff);
                }
                time_a = gfx_test_clock();
                Fire_Effect_Draw(&fire_area, &fire_field, Fire_ColTable);
                time_diff = ticks_since(time_a);
                time_a = gfx_test_clock();
                if (debug_print) {
                    print_ms("Draw time (ms): %i\n", time_diff);
                }
                time_diff = ticks_since(time_a);  // what printing the draw time took
                if (debug_print) {
                    print_ms("Print time (ms): %i\n", time_diff);
                }
                time_a = gfx_test_clock();
                break;
            case 4:
                std::free(Raw_buffer);
                Raw_buffer = nullptr;
                std::free(Fire_ColTable);
                Fire_ColTable = nullptr;
                break;
        }
        if (status != 0) {
            break;
        }

        gfx_update_frame(dst, &screen);
        time_diff = ticks_since(time_a);
        if (debug_print) {
            print_ms("buffer update time (ms): %i\n", time_diff);
        }
        counter++;

        if (demo_state == 1 && counter > 10) {
            go_to_state(2);
        }
        if (demo_state == 2 && counter > 0) {
            go_to_state(3);
            time_10f = gfx_test_clock();
        }
        // Entered just above, state 3 already reports once, over the instant since then.
        if (demo_state == 3 && counter % 10 == 0) {
            gfx_test_rate_report(time_10f);
        }
        if (demo_state == 3 && counter > 5000) {
            go_to_state(4);
        }
        if (demo_state == 4 && counter > 0) {
            demo_ongoing = 0;
            demo_state = 5;
        }
    }

    if (status == 0) {
        // Everything printed so far is shown before the wait.
        std::fflush(stdout);
        (void)std::getchar();
        std::printf("\nexiting: %i", demo_state);
    }
    std::free(Raw_buffer);
    std::free(Fire_ColTable);
    std::fclose(dst);
    std::free(buffer);
    return status;
}
