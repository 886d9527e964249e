#include "iop/audio/StreamChannel.h"

#include "iop/audio/Debug.h"
#include "platform/iop/IopKernel.h"

namespace zovaudio {

StreamChannel gStream[2];
int32_t giSwapSema[2] = {-1, -1};

namespace {

StreamData* Data(uint32_t channel)
{
    if (channel < 2) return &gStream[channel].mStreamData;
    PrintError("ulChannel > MAX_CHANNEL_ID\n");
    return nullptr;
}

uint32_t* DataSize(uint32_t channel, uint32_t track)
{
    StreamData* d = Data(channel);
    if (!d) return nullptr;
    if (track < 2) return &d->mulStreamSize[track];
    iop::Kprintf("StreamGetDataSize INVALID CHAN:%d\n", int(track));
    return nullptr;
}

}  // namespace

#define ZOV_STREAM_FIELD(Name, Type, field)             \
    Type StreamGet##Name(uint32_t channel)               \
    {                                                    \
        const StreamData* d = Data(channel);             \
        return d ? d->field : 0;                         \
    }                                                    \
    void StreamSet##Name(uint32_t channel, Type value)   \
    {                                                    \
        if (StreamData* d = Data(channel)) d->field = value; \
    }
ZOV_STREAM_FIELD(FileSize, uint32_t, mulFileSize)
ZOV_STREAM_FIELD(Offset, uint32_t, offset)
ZOV_STREAM_FIELD(Pos, uint32_t, pos)
ZOV_STREAM_FIELD(InterleaveSize, int32_t, mulInterleaveSize)
ZOV_STREAM_FIELD(NumChannels, uint32_t, mulNumChannels)
ZOV_STREAM_FIELD(Format, uint32_t, mulStreamFormat)
ZOV_STREAM_FIELD(Pitch, uint32_t, mulPitch)
#undef ZOV_STREAM_FIELD

uint32_t StreamGetDataSize(uint32_t channel, uint32_t track)
{
    const uint32_t* size = DataSize(channel, track);
    return size ? *size : 0;
}

void StreamSetDataSize(uint32_t channel, uint32_t track, uint32_t value)
{
    if (uint32_t* size = DataSize(channel, track)) *size = value;
}

void ResetStreamChannels()
{
    for (StreamChannel& channel : gStream) {
        channel = StreamChannel{};
        channel.miFd = -1;
        channel.miThid = -1;
        channel.miIdleSema = -1;
        channel.miCmdQueueSema = -1;
        channel.miAnyCommandSema = -1;
    }
    giSwapSema[0] = giSwapSema[1] = -1;
}

}  // namespace zovaudio
