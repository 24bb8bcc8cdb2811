using System.Runtime.InteropServices;

namespace KorvaEngine
{
    // Names a player of a networked session by its index. The networking
    // calls that answer players are not part of this player; a player named
    // by address and port is always index 0.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkPlayer
    {
        internal int index;

        internal const string kNotSupported = "NetworkPlayer(ip, port) is not supported by this player; the player is index 0.";

        public NetworkPlayer(string ip, int port)
        {
            Debug.LogError(kNotSupported);
            index = 0;
        }
    }
}
