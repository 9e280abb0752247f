// Empty: cargo insists on a target before it will fetch dependencies.
