using System;

namespace Dralm
{
    public interface PayListener
    {
        void OnPayFinished(object state, Dralm.Model.ServerResultMsg result);
        void OnChannelsReceived(object state, Dralm.Model.ServerResultMsg result);
        void OnProductsReceived(object state, Dralm.Model.ServerResultMsg result);
    }

    public interface ChannelListListener
    {
        void OnChannelListReceived(Dralm.Model.ServerResultMsg result, object state);
    }

    // The library's one process-wide entry: the configuration, stored once,
    // and the three services made from it.
    public sealed class PlatformManager
    {
        public const string NotInitialized = "PlatformManager is not initialised: call Init with a configuration first";
        public const string NoAccountService = "the account service has not been made: call InitAccountService first";
        public const string NoPayService = "the pay service has not been made: call InitPayService first";
        public const string NoChannelListService = "the channel-list service has not been made: call InitChannelListService first";

        static readonly object s_Lock = new object();
        static volatile PlatformManager s_Instance;

        PlatformConfig config;
        AccountService accountService;
        PayService payService;
        ChannelListService channelListService;

        PlatformManager() {}

        // Made once: two first uses at the same time still share one manager.
        public static PlatformManager Instance
        {
            get
            {
                if (s_Instance == null)
                    lock (s_Lock)
                        if (s_Instance == null)
                            s_Instance = new PlatformManager();
                return s_Instance;
            }
        }

        public void Init(PlatformConfig configuration)
        {
            lock (s_Lock)
                if (config == null)
                    config = configuration;
        }

        void CheckInitialized()
        {
            if (config == null)
                throw new Exception(NotInitialized);
        }

        public PlatformConfig GetConfig()
        {
            CheckInitialized();
            return config;
        }

        public void InitAccountService(AccountListener listener)
        {
            lock (s_Lock)
            {
                CheckInitialized();
                accountService = new AccountService(config, listener);
            }
        }

        public AccountService GetAccountService()
        {
            CheckInitialized();
            AccountService service = accountService;
            if (service == null)
                throw new Exception(NoAccountService);
            return service;
        }

        public void InitPayService(PayListener listener)
        {
            lock (s_Lock)
            {
                CheckInitialized();
                payService = new PayService(config, listener);
            }
        }

        public PayService GetPayService()
        {
            CheckInitialized();
            PayService service = payService;
            if (service == null)
                throw new Exception(NoPayService);
            return service;
        }

        public void InitChannelListService(ChannelListListener listener)
        {
            lock (s_Lock)
            {
                CheckInitialized();
                channelListService = new ChannelListService(config, listener);
            }
        }

        public ChannelListService GetChannelListService()
        {
            CheckInitialized();
            ChannelListService service = channelListService;
            if (service == null)
                throw new Exception(NoChannelListService);
            return service;
        }
    }
}
