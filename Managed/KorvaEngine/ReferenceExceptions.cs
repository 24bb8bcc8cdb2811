using System;
using System.Runtime.Serialization;

namespace KorvaEngine
{
    // Engine reference errors; nothing in the player raises these yet.
    [Serializable]
    public class ReferenceException : SystemException
    {
        public ReferenceException() : base(ExceptionDefaults.kMessage)
        {
            HResult = ExceptionDefaults.kHResult;
        }

        public ReferenceException(string message) : base(message)
        {
            HResult = ExceptionDefaults.kHResult;
        }

        public ReferenceException(string message, Exception innerException) : base(message, innerException)
        {
            HResult = ExceptionDefaults.kHResult;
        }

        protected ReferenceException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
        }
    }

    // A reference to an object of the wrong kind.
    [Serializable]
    public class InvalidReferenceException : SystemException
    {
        public InvalidReferenceException() : base(ExceptionDefaults.kMessage)
        {
            HResult = ExceptionDefaults.kHResult;
        }

        public InvalidReferenceException(string message) : base(message)
        {
            HResult = ExceptionDefaults.kHResult;
        }

        public InvalidReferenceException(string message, Exception innerException) : base(message, innerException)
        {
            HResult = ExceptionDefaults.kHResult;
        }

        protected InvalidReferenceException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
        }
    }

    // A reference to an object that no longer exists.
    [Serializable]
    public class DanglingReferenceException : SystemException
    {
        public DanglingReferenceException() : base(ExceptionDefaults.kMessage)
        {
            HResult = ExceptionDefaults.kHResult;
        }

        public DanglingReferenceException(string message) : base(message)
        {
            HResult = ExceptionDefaults.kHResult;
        }

        public DanglingReferenceException(string message, Exception innerException) : base(message, innerException)
        {
            HResult = ExceptionDefaults.kHResult;
        }

        protected DanglingReferenceException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
        }
    }
}
