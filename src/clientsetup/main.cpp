/*
 * Runs the setup console on the POSIX layer; its result becomes the exit status.
 */
#include "ClientSetup.h"
#include "PosixPlatform.h"

int main()
{
    gdsprep::PosixPlatform platform;
    return gdsprep::ClientSetup(platform).run();
}
