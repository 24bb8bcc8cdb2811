using System;
using System.Collections;
using System.Collections.Generic;
using System.Threading;

// The one form of every enumerator object of the game's scripts: a state
// number and the last yielded value. A coroutine object starts in state 0; the
// enumerable form starts in state -2 until it is handed out. While the body
// runs the state is -1, so a body that throws leaves the object finished;
// at suspension point k the state is k.
public abstract class ScriptEnumerator<T> : IEnumerator<T>
{
    public const int NotHandedOut = -2;
    public const int Finished = -1;
    public const int NotStarted = 0;

    public int state = NotStarted;
    public T current;
    // The enumerator of an inner loop the body is suspended in, disposed
    // before this one finishes.
    protected IDisposable inner;

    // The number of suspension points of the body.
    protected abstract int SuspensionPoints { get; }

    // Runs the body from its start (0) or from after suspension point k;
    // returns Suspend(k, value) at a suspension point and false at its end.
    protected abstract bool Resume(int from);

    protected bool Suspend(int point, T value)
    {
        current = value;
        state = point;
        return true;
    }

    public bool MoveNext()
    {
        int from = state;
        state = Finished;
        if (from < 0 || from > SuspensionPoints)
            return false;
        return Resume(from);
    }

    public T Current { get { return current; } }

    object IEnumerator.Current { get { return current; } }

    public void Reset() { throw new NotSupportedException("a script enumerator cannot be restarted"); }

    public virtual void Dispose()
    {
        if (inner != null)
        {
            IDisposable held = inner;
            inner = null;
            held.Dispose();
        }
        state = Finished;
    }
}

// The enumerable form: the first enumeration uses the object itself (one
// compare-and-exchange from -2 to 0); every further enumeration, or one taken
// while another runs, gets a fresh object made from the creation arguments.
public abstract class ScriptEnumerable<T> : ScriptEnumerator<T>, IEnumerable<T>
{
    protected ScriptEnumerable() { state = NotHandedOut; }

    // A new object of the same class holding the owner and the arguments as
    // they were given at creation.
    protected abstract ScriptEnumerable<T> CreateFresh();

    public IEnumerator<T> GetEnumerator()
    {
        if (Interlocked.CompareExchange(ref state, NotStarted, NotHandedOut) == NotHandedOut)
            return this;
        ScriptEnumerable<T> fresh = CreateFresh();
        fresh.state = NotStarted;
        return fresh;
    }

    IEnumerator IEnumerable.GetEnumerator() { return GetEnumerator(); }
}

// A coroutine object: the values it yields tell the scheduler when to resume.
public abstract class CoroutineObject : ScriptEnumerator<object>
{
}
