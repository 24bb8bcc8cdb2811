using System;
using System.Runtime.Serialization;

namespace KorvaEngine
{
    // The default message and HResult (E_POINTER in place of the base
    // class's COR_E_SYSTEM) shared by the engine's exception types.
    internal static class ExceptionDefaults
    {
        internal const string kMessage = "A Korva engine error has arisen";
        internal const int kHResult = unchecked((int)0x80004003);
    }

    // Raised by the engine for misuse that is not an argument error.
    [Serializable]
    public class KorvaException : SystemException
    {
        public KorvaException() : base(ExceptionDefaults.kMessage)
        {
            HResult = ExceptionDefaults.kHResult;
        }

        public KorvaException(string message) : base(message)
        {
            HResult = ExceptionDefaults.kHResult;
        }

        public KorvaException(string message, Exception innerException) : base(message, innerException)
        {
            HResult = ExceptionDefaults.kHResult;
        }

        protected KorvaException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
        }
    }
}
