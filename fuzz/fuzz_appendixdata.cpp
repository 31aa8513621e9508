// The byte buffer under the line protocols and the INI files: received bytes
// are appended in pieces, searched for line ends, HTTP header ends, points
// and blanks, read line by line and cut from the front, as its users do.
#include "modkit/text/appendixdata.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Each input replays one run of calls on one buffer, the steps drawn from its bytes. No result is
// compared with an expected one, so a fault shows only as a crash or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    appendixData buffer(input.ConsumeIntegralInRange<int>(0, 64));
    char line[128];
    // Once the input is used up each draw returns its lowest value, which would only append empty
    // pieces, so the loop stops there.
    for (int step = 0; step < 256 && input.remaining_bytes() > 0; ++step) {
        // Taken before the operation, as the base for drawn positions: for 10 bytes, -1 to length
        // + 1 means -1 to 11, outside at both ends.
        const int length = buffer.length();
        int end = 0;
        switch (input.ConsumeIntegralInRange<int>(0, 11)) {
        case 0: {
            const std::string piece = input.ConsumeRandomLengthString(200);
            buffer.increaseBuffer(piece.data(), int(piece.size()));
            break;
        }
        case 1:
            if (buffer.findLineData(&end) == 0)
                buffer.cutBuffer(end);
            break;
        case 2:
            if (buffer.findHTTPData(&end) == 0)
                buffer.cutBuffer(end);
            break;
        case 3:
            buffer.findPointData(&end);
            buffer.findSpaceData(&end);
            break;
        case 4: {
            const std::string text = input.ConsumeRandomLengthString(16);
            int from = input.ConsumeIntegralInRange<int>(-1, length + 1);
            buffer.findData(from, text.c_str(), &end);
            break;
        }
        case 5: {
            int from = -1;
            // The limit of 1000 ends a search that keeps returning 0. The room drawn each round
            // never exceeds the 128 bytes of line.
            for (int i = 0; i < 1000 && buffer.findOneStr(from, line, input.ConsumeIntegralInRange<int>(0, 128)) == 0;
                 ++i)
                ++from;
            break;
        }
        case 6: {
            const std::string text = input.ConsumeRandomLengthString(32);
            buffer.insertData(input.ConsumeIntegralInRange<int>(-1, length + 1), text.c_str());
            break;
        }
        case 7: {
            const std::string text = input.ConsumeRandomLengthString(32);
            const int position = input.ConsumeIntegralInRange<int>(-1, length + 1);
            // The second position may be one below the first, giving a reversed range. With length
            // 5 and position 6 it is 5 or 6, so the lower bound never passes the upper.
            buffer.replaceData(position, input.ConsumeIntegralInRange<int>(position - 1, length + 1), text.c_str());
            break;
        }
        case 8:
            buffer.cutBuffer(input.ConsumeIntegralInRange<int>(-1, length + 1));
            break;
        case 9:
            buffer.setMark(input.ConsumeIntegralInRange<int>(-1, length));
            break;
        case 10: {
            int room = input.ConsumeIntegralInRange<int>(0, 128);
            buffer.getDataFromBuff(line, &room);
            // Index -1 and index length are read too, so an empty buffer is still read at -1 and
            // 0.
            for (int i = -1; i <= length; ++i)
                (void)buffer[i];
            break;
        }
        case 11:
            buffer.setNewLenBuf(length + input.ConsumeIntegralInRange<int>(0, 4096));
            break;
        }
    }
    return 0;
}
