namespace KorvaEngine
{
    public class YieldInstruction
    {
    }

    // The coroutine scheduler reads the delay straight from the first field.
    // It tells the instructions apart by class, a script's subclass counting
    // as its base, so scripts may derive their own waits from them.
    public class WaitForSeconds : YieldInstruction
    {
        internal float delaySeconds;

        public WaitForSeconds(float seconds)
        {
            delaySeconds = seconds;
        }
    }

    public class WaitForFixedUpdate : YieldInstruction
    {
    }

    public class WaitForEndOfFrame : YieldInstruction
    {
    }
}
