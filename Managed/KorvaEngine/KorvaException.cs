using System;

namespace KorvaEngine
{
    // Raised by the engine for misuse that is not an argument error.
    [Serializable]
    public class KorvaException : SystemException
    {
        public KorvaException() : base("A Korva error has occurred.")
        {
        }

        public KorvaException(string message) : base(message)
        {
        }

        public KorvaException(string message, Exception innerException) : base(message, innerException)
        {
        }
    }
}
