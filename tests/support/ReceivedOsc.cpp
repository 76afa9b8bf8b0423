/*
 * Turns one received OSC datagram into ReceivedOsc records with oscpack: a lone message gives one
 * record and a bundle one per element, each marked by whether the bundle's time tag is 1, OSC's
 * "immediately".
 */
#include "ReceivedOsc.h"

#include <osc/OscReceivedElements.h>

namespace {
ReceivedOsc readMessage(const osc::ReceivedMessage& m, bool immediateBundle) {
    ReceivedOsc out;
    out.immediateBundle = immediateBundle;
    out.address = m.AddressPattern();
    // A message without arguments may have no type tags at all.
    out.types = std::string(",") + (m.ArgumentCount() > 0 ? m.TypeTags() : "");
    // Arguments other than int32, float and string are skipped here, though their tags stay in
    // types.
    for (auto arg = m.ArgumentsBegin(); arg != m.ArgumentsEnd(); ++arg) {
        if (arg->IsInt32())
            out.numbers.push_back(arg->AsInt32());
        else if (arg->IsFloat())
            out.numbers.push_back(arg->AsFloat());
        else if (arg->IsString())
            out.texts.push_back(arg->AsString());
    }
    return out;
}
} // namespace

std::vector<ReceivedOsc> readOscDatagram(const char* data, size_t size) {
    osc::ReceivedPacket packet(data, static_cast<osc::osc_bundle_element_size_t>(size));
    if (!packet.IsBundle())
        return {readMessage(osc::ReceivedMessage(packet), false)};
    osc::ReceivedBundle bundle(packet);
    std::vector<ReceivedOsc> messages;
    for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e)
        messages.push_back(readMessage(osc::ReceivedMessage(*e), bundle.TimeTag() == 1));
    return messages;
}
