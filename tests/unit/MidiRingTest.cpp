#include "platform/ofxMidiRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using Bytes = std::vector<unsigned char>;

Bytes message(size_t size, unsigned char first) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(first + i);
    return bytes;
}

Bytes taken(ofxMidiRing& ring, uint32_t* frame = nullptr) {
    ofxMidiRing::Message m;
    if (!ring.read(m))
        return {};
    if (frame)
        *frame = m.frame;
    return Bytes(m.bytes, m.bytes + m.size);
}

// Messages of every size the ring takes come out whole, in order, with their frame stamps;
// an empty or too long one is refused.
TEST(MidiRing, MessagesComeOutWholeAndInOrder) {
    struct Case {
        size_t size;
        bool taken;
    };
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {255, true}, {256, false}};
    ofxMidiRing ring(4096);
    std::vector<Bytes> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Bytes bytes = message(c.size, static_cast<unsigned char>(c.size));
        EXPECT_EQ(ring.write(bytes.data(), bytes.size(), static_cast<uint32_t>(c.size * 10)),
                  c.taken);
        if (c.taken)
            expected.push_back(bytes);
    }
    for (const Bytes& bytes : expected) {
        uint32_t frame = 0;
        EXPECT_EQ(taken(ring, &frame), bytes);
        EXPECT_EQ(frame, bytes.size() * 10);
    }
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(taken(ring), Bytes{});
}

// A full ring refuses a message whole and leaves what it holds intact; once read from, it
// takes messages again. Over many rounds the messages wrap around the ring's end unbroken.
TEST(MidiRing, FullRingRefusesWholeMessagesAndWrapsUnbroken) {
    // 63 bytes of room: seven three-byte messages (eight bytes each with length and stamp),
    // then one of a single byte in the seven bytes left.
    ofxMidiRing ring(64);
    Bytes three = message(3, 0x90);
    int written = 0;
    while (ring.write(three.data(), three.size()))
        ++written;
    EXPECT_EQ(written, 7);
    Bytes one = message(1, 0xF8);
    EXPECT_TRUE(ring.write(one.data(), one.size()));
    EXPECT_FALSE(ring.write(one.data(), one.size()));
    for (int i = 0; i < written; ++i)
        ASSERT_EQ(taken(ring), three);
    EXPECT_EQ(taken(ring), one);
    EXPECT_TRUE(ring.empty());

    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        Bytes a = message(1 + round % 7, static_cast<unsigned char>(round));
        Bytes b = message(1 + (round * 3) % 11, static_cast<unsigned char>(round + 1));
        ASSERT_TRUE(ring.write(a.data(), a.size(), static_cast<uint32_t>(round)));
        ASSERT_TRUE(ring.write(b.data(), b.size()));
        uint32_t frame = 0;
        ASSERT_EQ(taken(ring, &frame), a);
        EXPECT_EQ(frame, static_cast<uint32_t>(round));
        ASSERT_EQ(taken(ring), b);
    }
}
} // namespace
