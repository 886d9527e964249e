#include "iop/audio/StreamChannel.h"

namespace zovaudio {

StreamChannel gStream[2];
int32_t giSwapSema[2] = {-1, -1};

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
