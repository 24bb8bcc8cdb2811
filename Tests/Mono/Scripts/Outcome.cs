using System;

namespace KorvaTests
{
    public static class Outcome
    {
        // "none" when the action returns, else the raised exception's type
        // name and message.
        public static string Of(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        // "none" when the action returns, else the raised exception's type
        // name alone.
        public static string TypeOf(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }
    }
}
